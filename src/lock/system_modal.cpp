#include "lock/system_modal.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <thread>
#include <utility>

#include <xcb/xcb.h>

#include "lock/guard_link.h"
#include "x11/x11_display.h"
#include "x11/xcb_grab.h"

// Xlib last: its macros (Bool, Status, None) break the Qt headers.
#include <X11/Xlib.h>

namespace kestsss::platform {
namespace {

constexpr int GrabRetryMilliseconds = 25;
constexpr int HandOverAttempts = 20;
// The grab and the focus are looked at this often besides the moments they may be lost,
// which arrive as events: a safety net.
constexpr int KeepIntervalMilliseconds = 1000;

constexpr std::uint16_t PointerEvents =
    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;

// The run's hold: whether the grab was asked for, whether it is held, and the window that
// has the focus inside it.
struct Hold {
    bool started = false;
    bool held = false;
    bool refusedReported = false;
    QElapsedTimer sinceStart;
    QTimer keeper;
    QPointer<QWidget> modalWindow;
    std::function<void(HeldDevices)> refused;
    HeldDevices lastRefused;
};

Hold& TheHold() {
    static Hold hold;
    return hold;
}

// What one look at the hold finds: whether both grabs are held, and where the focus is.
struct HoldLook {
    bool grabbed = false;
    HeldDevices refused;  // the devices whose grab was refused
    xcb_window_t focus = XCB_NONE;
};

// Grabs again with the current time: a grab this client already holds is simply renewed,
// so the same request both checks the grab and takes it back when it was let go (a Qt popup
// closing ungrabs everything of this client). Another client's grab refuses it. The focus is
// asked for with them: one round trip for the three.
HoldLook LookAtHold(xcb_connection_t* connection, xcb_window_t root) {
    const GrabRequests grabs = AskForBothGrabs(connection, root, true, PointerEvents, XCB_NONE);
    const auto focus = xcb_get_input_focus(connection);
    const GrabAnswers answers = ReadBothGrabs(connection, grabs);
    const auto focusReply = OwnedReply(xcb_get_input_focus_reply(connection, focus, nullptr));
    HoldLook look;
    look.refused.keyboard = !answers.keyboard;
    look.refused.pointer = !answers.pointer;
    look.grabbed = answers.Both();
    look.focus = focusReply ? focusReply->focus : XCB_NONE;
    return look;
}

// Under the guard a grab that is refused may be the guard's, which it holds while no saver
// does: the guard lets it go when asked. Another client that tries for the grab just then
// may have it for a moment, so the grab is tried for a few times at once after the guard's
// answer: nobody holds it for longer than that.
// Whether it was had; `refused` is what the last try found held.
bool GrabFromGuard(xcb_connection_t* connection, xcb_window_t root, HeldDevices& refused) {
    if (!AskGuardForGrab()) {
        return false;
    }
    for (int attempt = 0; attempt < HandOverAttempts; ++attempt) {
        const HoldLook look = LookAtHold(connection, root);
        if (look.grabbed) {
            return true;
        }
        refused = look.refused;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

bool Viewable(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// The modal window gets the input focus unless it has it (`focus`); asking for the focus of
// a window that is not mapped yet would be an error, so that waits for the next check.
void KeepFocus(Display* display, xcb_window_t focus) {
    const QPointer<QWidget>& window = TheHold().modalWindow;
    if (window.isNull() || !window->isVisible()) {
        return;
    }
    // The handle's id, which is the current one also after the window was made again.
    const QWindow* handle = window->windowHandle();
    const auto wanted = static_cast<Window>(handle != nullptr ? handle->winId() : window->winId());
    if (focus != wanted && Viewable(display, wanted)) {
        XSetInputFocus(display, wanted, RevertToParent, CurrentTime);
        XFlush(display);
    }
}

void ReportRefusalOnce() {
    Hold& hold = TheHold();
    if (hold.refusedReported || hold.sinceStart.elapsed() < GrabStartLimitMilliseconds) {
        return;
    }
    hold.refusedReported = true;
    if (hold.refused) {
        hold.refused(hold.lastRefused);
    }
}

void Keep() {
    Display* display = XDisplay();
    xcb_connection_t* connection = XcbConnection();
    if (display == nullptr || connection == nullptr) {
        return;
    }
    Hold& hold = TheHold();
    const auto root = static_cast<xcb_window_t>(DefaultRootWindow(display));
    const HoldLook look = LookAtHold(connection, root);
    // A connection the server has closed (another client killed it; the look may be what
    // finds that out) can take no grab, and the process ends as soon as Qt sees it. Asking
    // the guard for the grab then would only have the guard let go of it, which it took when
    // the windows went, until that end.
    if (xcb_connection_has_error(connection) != 0) {
        return;
    }
    hold.lastRefused = look.refused;
    hold.held = look.grabbed || GrabFromGuard(connection, root, hold.lastRefused);
    if (!hold.held) {
        ReportRefusalOnce();
    } else {
        hold.refusedReported = true;  // had once: a later loss is only taken back
    }
    KeepFocus(display, look.focus);
    hold.keeper.start(hold.held ? KeepIntervalMilliseconds : GrabRetryMilliseconds);
}

// The moments the grab or the focus may have gone, as the server tells them: the focus
// leaving one of the program's windows (to another window, or because a keyboard grab began
// or ended: NotifyGrab, NotifyUngrab), the pointer crossing because a pointer grab ended
// (NotifyUngrab: Qt lets go of everything when a popup of its own closes), and a window
// being mapped, the first moment it can have the focus. Each is looked at again as soon as
// the event is handled, once however many came together.
bool& KeepQueued() {
    static bool queued = false;
    return queued;
}

void QueueKeep() {
    if (!KeepQueued()) {
        KeepQueued() = true;
        QTimer::singleShot(0, [] {
            KeepQueued() = false;
            Keep();
        });
    }
}

class FocusWatch : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7F) {
            case XCB_FOCUS_OUT:
            case XCB_MAP_NOTIFY:
                QueueKeep();
                break;
            case XCB_FOCUS_IN:
                if (reinterpret_cast<const xcb_focus_in_event_t*>(event)->mode ==
                    XCB_NOTIFY_MODE_UNGRAB) {
                    QueueKeep();
                }
                break;
            case XCB_ENTER_NOTIFY:
            case XCB_LEAVE_NOTIFY:
                if (reinterpret_cast<const xcb_enter_notify_event_t*>(event)->mode ==
                    XCB_NOTIFY_MODE_UNGRAB) {
                    QueueKeep();
                }
                break;
            default:
                break;
        }
        return false;
    }
};

void StartHold() {
    Hold& hold = TheHold();
    hold.started = true;
    hold.sinceStart.start();
    hold.keeper.setSingleShot(true);
    QObject::connect(&hold.keeper, &QTimer::timeout, [] { Keep(); });
    QCoreApplication::instance()->installNativeEventFilter(new FocusWatch);
    Keep();
}

}  // namespace

QWidget* SetSysModalWindow(QWidget* window) {
    Hold& hold = TheHold();
    QWidget* previous = hold.modalWindow;
    if (previous == window) {
        return previous;
    }
    hold.modalWindow = window;
    if (window == nullptr) {
        return previous;
    }
    QPointer<QWidget> back = previous;
    QObject::connect(window, &QObject::destroyed, [back] {
        TheHold().modalWindow = nullptr;
        if (!back.isNull()) {
            SetSysModalWindow(back);
        }
    });
    // Without an X server (the offscreen platform) there is nothing to hold.
    if (XDisplay() == nullptr) {
        return previous;
    }
    if (!hold.started) {
        StartHold();
    } else {
        Keep();
    }
    return previous;
}

QWidget* SysModalWindow() {
    return TheHold().modalWindow;
}

bool HoldsKeyboardAndPointer() {
    return TheHold().held;
}

void OnSysModalRefused(std::function<void(HeldDevices)> refused) {
    TheHold().refused = std::move(refused);
}

}  // namespace kestsss::platform
