// kestsss: a screen saver with a setup dialog. "kestsss /s" runs the saver, "kestsss /c" or
// no argument opens the setup.
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "app/guarded_start.h"
#include "app/start.h"
#include "app/wayland_refusal.h"
#include "platform/guard_link.h"
#include "platform/x11_display.h"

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
    const std::string arguments = kestsss::ArgumentText(argc, argv);
    if (kestsss::ModeForArguments(arguments) == kestsss::StartMode::None) {
        return 0;
    }
    // Before anything shows or the guard starts: a lock that cannot hold is not begun.
    if (const std::optional<int> refusal =
            kestsss::RefuseLockOnWayland(arguments, std::getenv("DISPLAY"))) {
        return *refusal;
    }
    if (!XDisplayAnswers()) {
        return 1;
    }
    // Before the application object, which starts threads: the process may fork here.
    kestsss::HandProtectedRunToGuard(arguments, argv);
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
