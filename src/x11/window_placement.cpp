/*
 * Gives the program a few Win32-style calls on Linux: screen size and window placement go through
 * Qt, while the flush and the bell use the Xlib connection that Qt itself holds. That connection
 * is fetched anew on each call and is null when Qt does not run on X11, in which case both do
 * nothing.
 */
#include "x11/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "x11/x11_display.h"

// Xlib last: its macros (Bool, Status, None) break the Qt headers.
#include <X11/Xlib.h>

namespace kestsss::platform {

int GetSystemMetrics(int index) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return 0;
    }
    switch (index) {
        case SM_CXSCREEN:
            return screen->geometry().width();
        case SM_CYSCREEN:
            return screen->geometry().height();
        default:
            return 0;
    }
}

void SetWindowPos(QWidget& window, int insertAfter, int x, int y, int width, int height,
                  unsigned flags) {
    if (insertAfter == HWND_TOPMOST && !window.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        // Changing a window's flags hides it; it is shown again below when it was visible.
        const bool wasVisible = window.isVisible();
        window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (wasVisible) {
            flags |= SWP_SHOWWINDOW;
        }
    }
    if ((flags & SWP_NOMOVE) == 0 && (flags & SWP_SHOWWINDOW) == 0) {
        window.move(x, y);
    }
    if ((flags & SWP_NOSIZE) == 0 && (flags & SWP_SHOWWINDOW) == 0) {
        window.resize(width, height);
    }
    if ((flags & SWP_SHOWWINDOW) != 0) {
        // Written on every show, true or false, so that an earlier call's SWP_NOACTIVATE does not
        // linger into a call without it.
        window.setAttribute(Qt::WA_ShowWithoutActivating, (flags & SWP_NOACTIVATE) != 0);
        window.show();
    }
    window.raise();
}

void FlushDisplay() {
    if (Display* display = XDisplay()) {
        XFlush(display);
    }
}

void MessageBeep() {
    if (Display* display = XDisplay()) {
        XBell(display, 0);
        // XBell only queues its request; unflushed, the beep would wait until something else sent
        // the buffer.
        XFlush(display);
    }
}

}  // namespace kestsss::platform
