#include "program/program_end.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include "lock/guard_link.h"
#include "x11/x11_display.h"

#include <xcb/xcb.h>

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

// The end without the user-interface thread: only what must not outlive the process. The
// server lifts the suspension of its screen saver with the program's connection.
[[noreturn]] void EndWithoutUserInterface() {
    std::fflush(nullptr);
    TellGuardRunEnds(0);
    _exit(0);
}

void AnswerSignals() {
    WaitForSignal();
    ending = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { terminationHandler(); }, Qt::QueuedConnection);
    GiveUserInterfaceTime(UserInterfaceGraceMilliseconds);
    EndWithoutUserInterface();
}

std::function<void()> displayLost;
QtMessageHandler otherMessageHandler = nullptr;

// Qt says that the connection broke, and then ends the process: before it does, the run ends
// as it should. Every other message goes on as before.
void WatchForDisplayLoss(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Qt's own message comes on the user-interface thread, where the run's end belongs.
    xcb_connection_t* connection = XcbConnection();
    const QCoreApplication* application = QCoreApplication::instance();
    if (displayLost != nullptr && connection != nullptr && application != nullptr &&
        QThread::currentThread() == application->thread() &&
        xcb_connection_has_error(connection) != 0) {
        std::exchange(displayLost, nullptr)();
    }
    if (otherMessageHandler != nullptr) {
        otherMessageHandler(type, context, text);
    }
}

}  // namespace

void OnDisplayLoss(std::function<void()> handler) {
    const bool first = displayLost == nullptr;
    displayLost = std::move(handler);
    if (first) {
        otherMessageHandler = qInstallMessageHandler(WatchForDisplayLoss);
    }
}

void EndProgram(int exitStatus) {
    ending = true;
    // A connection the server has closed takes no more requests: Xlib would end the process.
    xcb_connection_t* connection = XcbConnection();
    if (Display* display = XDisplay();
        display != nullptr && connection != nullptr && xcb_connection_has_error(connection) == 0) {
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
    std::thread(AnswerSignals).detach();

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
