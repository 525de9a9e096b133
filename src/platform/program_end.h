// Ending the program at once, as the desktop ends a task: no window's closing handler runs.
#pragma once

#include <functional>

namespace kestsss::platform {

// Closes the audio output (so that its last samples are written), sends what is queued for
// the X server, and ends the process with exit code 0.
[[noreturn]] void EndProgram();

// Calls `handler` on the user-interface thread when the process receives SIGTERM, SIGINT or
// SIGHUP. Needs a running application object.
void OnTerminationSignal(std::function<void()> handler);

}  // namespace kestsss::platform
