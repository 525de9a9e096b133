#include "platform/system_modal.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/x11_display.h"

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

bool TryGrab(QWidget* window) {
    QWindow* handle = window->windowHandle();
    if (handle == nullptr || !handle->isExposed()) {
        return false;
    }
    const bool keyboard = handle->setKeyboardGrabEnabled(true);
    const bool pointer = handle->setMouseGrabEnabled(true);
    return keyboard && pointer;
}

void GrabWhenMapped(QPointer<QWidget> window, int attemptsLeft) {
    if (window.isNull() || window != modalWindow) {
        return;
    }
    // Without an X server (the offscreen platform) there is nothing to grab.
    if (XDisplay() == nullptr || TryGrab(window) || attemptsLeft == 0) {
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
