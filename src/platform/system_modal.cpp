#include "platform/system_modal.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/x11_display.h"

// Xlib last: its macros (Bool, Status, None) break the Qt headers.
#include <X11/Xlib.h>

namespace kestsss::platform {
namespace {

// How long a grab is retried while the window is not mapped yet or another client (a
// window manager's menu, an idle locker) still holds the keyboard or pointer.
constexpr int GrabRetryMilliseconds = 25;
constexpr int GrabRetryLimit = 200;  // 5 seconds

QPointer<QWidget> modalWindow;

void Release(QWidget* window) {
    if (window == nullptr || window->windowHandle() == nullptr) {
        return;
    }
    window->windowHandle()->setKeyboardGrabEnabled(false);
    window->windowHandle()->setMouseGrabEnabled(false);
}

// Whether some client holds the pointer, asked without taking it: a grab request with a time
// before any grab the server has seen is answered AlreadyGrabbed while a client holds the
// pointer, GrabInvalidTime while none does, and never takes it.
bool PointerHeld(Display* display) {
    constexpr Time BeforeAnyGrab = 1;
    const int result = XGrabPointer(display, DefaultRootWindow(display), False, 0, GrabModeAsync,
                                    GrabModeAsync, None, None, BeforeAnyGrab);
    if (result == GrabSuccess) {
        XUngrabPointer(display, CurrentTime);
    }
    return result == AlreadyGrabbed;
}

// Qt reports its pointer grab as taken also when the server refused it because another
// client holds the pointer, and the window would then never get it: so the pointer must be
// free before, and held after.
bool TryPointerGrab(QWindow& handle, Display* display) {
    return !PointerHeld(display) && handle.setMouseGrabEnabled(true) && PointerHeld(display);
}

bool TryGrab(QWidget* window, Display* display) {
    QWindow* handle = window->windowHandle();
    if (handle == nullptr || !handle->isExposed()) {
        return false;
    }
    const bool keyboard = handle->setKeyboardGrabEnabled(true);
    const bool pointer = TryPointerGrab(*handle, display);
    return keyboard && pointer;
}

void GrabWhenMapped(QPointer<QWidget> window, int attemptsLeft) {
    if (window.isNull() || window != modalWindow) {
        return;
    }
    // Without an X server (the offscreen platform) there is nothing to grab.
    Display* display = XDisplay();
    if (display == nullptr || TryGrab(window, display) || attemptsLeft == 0) {
        return;
    }
    QTimer::singleShot(GrabRetryMilliseconds, window,
                       [window, attemptsLeft] { GrabWhenMapped(window, attemptsLeft - 1); });
}

}  // namespace

QWidget* SetSysModalWindow(QWidget* window) {
    QWidget* previous = modalWindow;
    if (previous == window) {
        return previous;
    }
    Release(previous);
    modalWindow = window;
    if (window != nullptr) {
        QPointer<QWidget> back = previous;
        QObject::connect(window, &QObject::destroyed, [back] {
            modalWindow = nullptr;
            if (!back.isNull()) {
                SetSysModalWindow(back);
            }
        });
        GrabWhenMapped(window, GrabRetryLimit);
    }
    return previous;
}

QWidget* SysModalWindow() {
    return modalWindow;
}

}  // namespace kestsss::platform
