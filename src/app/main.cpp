// kestsss: a screen saver with a setup dialog. "kestsss /s" runs the saver, "kestsss /c" or
// no argument opens the setup.
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "app/start.h"

namespace {

bool DisplayGiven() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("QT_QPA_PLATFORM") != nullptr;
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
    const std::string arguments = kestsss::ArgumentText(argc, argv);
    if (kestsss::ModeForArguments(arguments) == kestsss::StartMode::None) {
        return 0;
    }
    if (!DisplayGiven()) {
        std::fputs("kestsss: no X display to show on (DISPLAY is not set)\n", stderr);
        return 1;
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
