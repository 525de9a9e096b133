#include "platform/program_end.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include "platform/audio_output.h"
#include "platform/guard_link.h"
#include "platform/screen_saver_activation.h"
#include "platform/x11_display.h"

// Xlib last: its macros (Bool, Status, None) break the Qt headers.
#include <X11/Xlib.h>

namespace kestsss::platform {
namespace {

// How long the user-interface thread has to end the run itself after a signal, so that the
// whole end stays well within 200 ms.
constexpr int UserInterfaceGraceMilliseconds = 120;

std::atomic<bool> ending{false};
int signalPipe[2] = {-1, -1};
// Set on the user-interface thread before the signal thread starts, and called there: the
// call the signal thread posts carries nothing that thread wrote.
std::function<void()> terminationHandler;

void WriteSignalByte(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void WaitForSignal() {
    char byte = 0;
    while (read(signalPipe[0], &byte, 1) != 1) {
    }
}

// Waits `milliseconds` for the process to end by the user-interface thread's hand.
void GiveUserInterfaceTime(int milliseconds) {
    pollfd none{-1, 0, 0};
    poll(&none, 0, milliseconds);
}

// The end without the user-interface thread: only what must not outlive the process.
[[noreturn]] void EndWithoutUserInterface(const std::string& displayName) {
    if (Display* own = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str())) {
        RestoreScreenSaverActivation(own);
        XCloseDisplay(own);
    }
    std::fflush(nullptr);
    TellGuardRunEnds(0);
    _exit(0);
}

void AnswerSignals(std::string displayName) {
    WaitForSignal();
    ending = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { terminationHandler(); }, Qt::QueuedConnection);
    GiveUserInterfaceTime(UserInterfaceGraceMilliseconds);
    EndWithoutUserInterface(displayName);
}

}  // namespace

void EndProgram(int exitStatus) {
    ending = true;
    CloseAudioOutput();
    if (Display* display = XDisplay()) {
        XSync(display, False);
    }
    std::fflush(nullptr);
    TellGuardRunEnds(exitStatus);
    _exit(exitStatus);
}

bool ProgramEnding() {
    return ending;
}

void OnTerminationSignal(std::function<void()> handler, TerminalSignals terminal) {
    if (signalPipe[0] >= 0 || pipe2(signalPipe, O_CLOEXEC) != 0) {
        return;
    }
    // The signal handler only writes a byte, whichever thread the signal lands on; the
    // signal thread does the rest.
    terminationHandler = std::move(handler);
    std::thread(AnswerSignals, XDisplayName()).detach();

    struct sigaction action = {};
    action.sa_handler = WriteSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);

    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    const struct sigaction& forTerminal = terminal == TerminalSignals::End ? action : ignore;
    for (int signal : {SIGINT, SIGHUP}) {
        sigaction(signal, &forTerminal, nullptr);
    }
    LetTerminationThrough();
}

}  // namespace kestsss::platform
