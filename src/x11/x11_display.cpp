#include "x11/x11_display.h"

#include <QGuiApplication>

// Xlib last: its macros (Bool, Status, None) break the Qt headers.
#include <X11/Xlib.h>

namespace kestsss::platform {

namespace {

// The running application when it is a QGuiApplication; qGuiApp would cast a plain
// QCoreApplication (a test's, a helper's) to one.
QGuiApplication* GuiApplication() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

}  // namespace

Display* XDisplay() {
    QGuiApplication* application = GuiApplication();
    if (application == nullptr) {
        return nullptr;
    }
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->display() : nullptr;
}

xcb_connection_t* XcbConnection() {
    QGuiApplication* application = GuiApplication();
    if (application == nullptr) {
        return nullptr;
    }
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

std::string XDisplayName() {
    Display* display = XDisplay();
    return display != nullptr ? DisplayString(display) : std::string();
}

bool XServerAnswers(const char* displayName) {
    Display* display = XOpenDisplay(displayName);
    if (display == nullptr) {
        return false;
    }
    XCloseDisplay(display);
    return true;
}

}  // namespace kestsss::platform
