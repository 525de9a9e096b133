// kestsss: a screen saver with a setup dialog. "kestsss /s" runs the saver, "kestsss /c" or
// no argument opens the setup; "--window-id ID" or XSCREENSAVER_WINDOW runs the saver inside
// a host's window.
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/guarded_start.h"
#include "app/start.h"
#include "app/wayland_refusal.h"
#include "common/end_run.h"
#include "lock/guard_link.h"
#include "hosted/host_window.h"
#include "lock/run_window.h"
#include "x11/x11_display.h"

namespace {

// Without an X server to show on Qt aborts with lines of its own: the program says why in
// one line instead and fails. Nothing is needed for another platform a test names.
bool XDisplayAnswers() {
    const char* platformName = std::getenv("QT_QPA_PLATFORM");
    if (platformName != nullptr && std::string_view(platformName).substr(0, 3) != "xcb") {
        return true;
    }
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr) {
        std::fputs("kestsss: no X display to show on (DISPLAY is not set)\n", stderr);
        return false;
    }
    if (!kestsss::platform::XServerAnswers(display)) {
        std::fprintf(stderr, "kestsss: no X display to show on (no X server answers at %s)\n",
                     display);
        return false;
    }
    return true;
}

// The window a hosted run draws in, checked on the X server; nothing, said on standard
// error, when it names none the run can draw in.
std::optional<unsigned long> HostWindowFor(const kestsss::CommandLine& line) {
    using namespace kestsss::platform;
    if (!line.trouble.empty()) {
        std::fprintf(stderr, "kestsss: %s\n", line.trouble.c_str());
        return std::nullopt;
    }
    std::optional<unsigned long> window;
    if (line.windowIdText) {
        window = ParseWindowId(*line.windowIdText);
        if (!window) {
            std::fprintf(stderr,
                         "kestsss: \"%s\" is not a window id (hexadecimal with 0x, or "
                         "decimal)\n",
                         line.windowIdText->c_str());
            return std::nullopt;
        }
    } else {
        window = DefaultRootWindowOf(nullptr);
    }
    if (const std::string trouble = HostWindowTrouble(nullptr, *window); !trouble.empty()) {
        std::fprintf(stderr, "kestsss: the window %s %s; nothing is drawn\n",
                     WindowIdText(*window).c_str(), trouble.c_str());
        return std::nullopt;
    }
    return window;
}

bool AnyWindowOpen() {
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    kestsss::platform::TakeGuardLink();
    if (const std::optional<int> taskStatus = kestsss::RunGuardTask()) {
        return *taskStatus;
    }
    const kestsss::CommandLine line =
        kestsss::ReadCommandLine(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
    if (line.help || line.version) {
        std::fputs((line.help ? kestsss::HelpText() : kestsss::VersionText()).c_str(), stdout);
        return 0;
    }
    const kestsss::StartMode mode = kestsss::ModeFor(line);
    if (mode == kestsss::StartMode::None) {
        return 0;
    }
    // A run in a host's window is a saver run, whatever switch (or none) came with it: the
    // host locks the screen, so it is never the guard's nor refused on Wayland.
    const bool hosted = mode == kestsss::StartMode::Saver && line.NamesWindow();
    const std::string arguments = hosted ? std::string("/s") : line.switchText;
    // Before anything shows or the guard starts: a lock that cannot hold is not begun.
    if (!hosted) {
        if (const std::optional<int> refusal =
                kestsss::RefuseLockOnWayland(arguments, std::getenv("DISPLAY"))) {
            return *refusal;
        }
    }
    if (!XDisplayAnswers()) {
        return 1;
    }
    if (hosted) {
        const std::optional<unsigned long> window = HostWindowFor(line);
        if (!window) {
            return kestsss::BadHostWindowExitStatus;
        }
        kestsss::platform::SetHostWindow(*window);
    }
    // No session bus is started for the program: libdbus (which Qt's accessibility and
    // platform theme use) would otherwise start a dbus-daemon of its own, which outlives the
    // run. A saver run needs none at all; the setup uses one only when the session has it.
    if (mode == kestsss::StartMode::Saver || std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    }
    // Before the application object, which starts threads: the process may fork here.
    if (!hosted) {
        kestsss::HandProtectedRunToGuard(arguments, argv);
    }
    // The saver's screen-saver, grab and pointer services are X11's, also under a Wayland
    // session's X server.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    kestsss::StartFromCommandLine(arguments);
    if (!AnyWindowOpen()) {
        return 0;
    }
    return QApplication::exec();
}
