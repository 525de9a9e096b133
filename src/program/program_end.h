// Ending the program at once, as the desktop ends a task: no window's closing handler runs.
#pragma once

#include <functional>

namespace kestsss::platform {

// Sends what is queued for the X server, writes what every output stream holds (a file
// that another thread writes, the audio output's among them), and ends the process with
// `exitStatus`.
[[noreturn]] void EndProgram(int exitStatus = 0);

// Which signals end the program: SIGTERM always; SIGINT and SIGHUP (a Ctrl+C or a closed
// terminal) too, unless they are ignored.
enum class TerminalSignals { End, Ignored };

// Calls `handler` on the user-interface thread when the process receives one of the signals
// that end it, as `terminal` says; ignored ones do nothing. Needs a running application
// object. The signal is taken by a thread of its own:
// when the user-interface thread has not ended the program shortly after the signal (it is
// busy in a long call), that thread ends the process itself; the server releases the grabs
// and the suspension of its screen saver with the program's connection.
void OnTerminationSignal(std::function<void()> handler, TerminalSignals terminal);

// Calls `handler` on the user-interface thread when the program's connection to the X server
// breaks (the server died, or closed the connection): Qt would otherwise end the process at
// once with status 1. The handler is to end the program; it runs once.
void OnDisplayLoss(std::function<void()> handler);

// Whether the program is ending: a termination signal came or EndProgram runs. Long waits
// on the user-interface thread look at it and return early.
bool ProgramEnding();

}  // namespace kestsss::platform
