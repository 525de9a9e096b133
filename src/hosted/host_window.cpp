/*
 * Checks window ids that come as text, asks the X server about such windows, and places the run's
 * widget inside the host's window. The questions use a short-lived connection of their own, while
 * PlaceInHostWindow works on the program's connection, since the host's events must arrive where
 * Qt's event filter sees them. From then on HostWatch turns those events into size changes and one
 * call of `ended`. Whether the run's own window was mapped before the host's went decides which
 * end is told.
 */
#include "hosted/host_window.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <charconv>
#include <cstdio>
#include <utility>

#include <xcb/xcb.h>

#include "lock/run_window.h"
#include "x11/x11_display.h"

namespace kestsss::platform {
namespace {

// An X resource id has 29 bits; the top three are always clear.
constexpr unsigned long HighestResourceId = 0x1FFFFFFF;

// A connection of its own, closed when it goes.
class OwnConnection {
  public:
    // xcb_connect returns a connection object even when it fails, so failure shows in Open, and
    // the destructor may disconnect in both cases.
    explicit OwnConnection(const char* displayName)
        : connection_(xcb_connect(displayName, &screenNumber_)) {}
    ~OwnConnection() { xcb_disconnect(connection_); }
    OwnConnection(const OwnConnection&) = delete;
    OwnConnection& operator=(const OwnConnection&) = delete;

    bool Open() const { return xcb_connection_has_error(connection_) == 0; }
    xcb_connection_t* Get() const { return connection_; }
    // Needs an open connection, as a failed one has no setup to read. For display ":0.1" the
    // screen number is 1 and the loop steps once; a number past the last screen leaves rem at 0
    // and gives XCB_NONE.
    xcb_window_t Root() const {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber_ && screens.rem > 0; ++i) {
            xcb_screen_next(&screens);
        }
        return screens.rem > 0 ? screens.data->root : XCB_NONE;
    }

  private:
    // Must stay declared before connection_: xcb_connect writes the number while connection_ is
    // initialised, and a later initialiser would set it back to 0.
    int screenNumber_ = 0;
    xcb_connection_t* connection_;
};

// The host's window: its size followed, its end told. Lives as long as the program.
class HostWatch final : public QAbstractNativeEventFilter {
  public:
    HostWatch(QWidget& window, xcb_window_t host, std::function<void(HostWindowEnd)> ended)
        : window_(window), host_(host), ended_(std::move(ended)) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by another client: a ConfigureNotify, 22, then arrives
        // as 150, and the mask makes it 22 again.
        switch (event->response_type & 0x7F) {
            // Type 0 is an error, not an event. Once End has emptied ended_, all errors are kept
            // from Qt; before that, those that name the host's or the run's window.
            case 0:
                // Requests on windows of the run that went with the host's window: the run
                // ends at the destruction's news, with no warning of Qt's before it.
                return ended_ == nullptr ||
                       Concerns(reinterpret_cast<const xcb_generic_error_t*>(event)->resource_id);
            case XCB_MAP_NOTIFY:
                if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == Own()) {
                    shown_ = true;
                }
                return false;
            case XCB_CONFIGURE_NOTIFY: {
                const auto* configure =
                    reinterpret_cast<const xcb_configure_notify_event_t*>(event);
                if (configure->window == host_) {
                    FollowSize(configure->width, configure->height);
                }
                return false;
            }
            case XCB_DESTROY_NOTIFY:
                if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == host_) {
                    End(shown_ ? HostWindowEnd::Destroyed : HostWindowEnd::GoneDuringStart);
                    return true;
                }
                return false;
            default:
                return false;
        }
    }

    void FollowSize(int width, int height) {
        // A host that only moved reports the same size and changes nothing here.
        if (width > 0 && height > 0 && window_.size() != QSize(width, height)) {
            window_.setGeometry(0, 0, width, height);
        }
    }

  private:
    // Asked anew each time, because the widget has no window handle until its native window is
    // made.
    xcb_window_t Own() const {
        const QWindow* handle = window_.windowHandle();
        return handle != nullptr ? static_cast<xcb_window_t>(handle->winId()) : XCB_NONE;
    }

    bool Concerns(std::uint32_t resource) const { return resource == host_ || resource == Own(); }

    void End(HostWindowEnd end) {
        if (ended_ == nullptr) {
            return;
        }
        // Once, and between events: the end does not return.
        QTimer::singleShot(0, [ended = std::exchange(ended_, nullptr), end] { ended(end); });
    }

    QWidget& window_;
    xcb_window_t host_;
    // Empty once the end has been told, which also makes a second End return at once.
    std::function<void(HostWindowEnd)> ended_;
    bool shown_ = false;
};

}  // namespace

std::optional<unsigned long> ParseWindowId(std::string_view text) {
    int base = 10;
    // A bare "0x" is too short for the prefix and fails below as decimal, since parsing stops at
    // the "x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    unsigned long window = 0;
    // from_chars takes no sign, leading blank or "0x", so "-1" and " 5" fail, and the check of
    // `end` refuses trailing text. "0x1e00007" gives 31457287; "0x20000000" is one past the
    // highest id.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), window, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || window == 0 ||
        window > HighestResourceId) {
        return std::nullopt;
    }
    return window;
}

std::string WindowIdText(unsigned long window) {
    // Room for "0x", the 16 digits of a 64-bit number and the closing null.
    char text[24];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

std::string HostWindowTrouble(const char* displayName, unsigned long window) {
    const OwnConnection connection(displayName);
    if (!connection.Open()) {
        return "cannot be looked at: no X server answers";
    }
    xcb_connection_t* c = connection.Get();
    const auto id = static_cast<xcb_window_t>(window);
    // Both requests go out before either reply is awaited, which costs one round trip instead of
    // two. Geometry is answered for any drawable, attributes for windows only, and the difference
    // tells a pixmap from an unused id.
    const auto attributesCookie = xcb_get_window_attributes(c, id);
    const auto geometryCookie = xcb_get_geometry(c, id);
    const auto attributes =
        OwnedReply(xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    const auto geometry = OwnedReply(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    if (attributes == nullptr) {
        // Something else of that id that has a size is a pixmap.
        return geometry != nullptr ? "is not a window" : "does not exist";
    }
    if (attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
        return "is an input-only window, which cannot be drawn in";
    }
    return {};
}

unsigned long DefaultRootWindowOf(const char* displayName) {
    const OwnConnection connection(displayName);
    return connection.Open() ? connection.Root() : 0;
}

bool PlaceInHostWindow(QWidget& window, std::function<void(HostWindowEnd)> ended) {
    xcb_connection_t* connection = XcbConnection();
    const auto host = static_cast<xcb_window_t>(HostWindow());
    if (connection == nullptr || host == XCB_NONE) {
        return false;
    }
    // Its size and its end. Nothing else is selected on it: the host itself selects its
    // input there, and ButtonPress may be selected by one client only.
    const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Checked, so that a host already gone is reported to this function instead of reaching Qt as
    // an error event. The mask belongs to this client alone and leaves the host's own selection as
    // it is. Selecting before asking for the size means that a later resize arrives as an event
    // and none is missed.
    const auto selected =
        xcb_change_window_attributes_checked(connection, host, XCB_CW_EVENT_MASK, &events);
    const auto geometryCookie = xcb_get_geometry(connection, host);
    if (xcb_generic_error_t* error = xcb_request_check(connection, selected)) {
        std::free(error);
        // The reply is fetched even though it is not needed, or xcb would keep it queued.
        std::free(xcb_get_geometry_reply(connection, geometryCookie, nullptr));
        return false;
    }
    const auto geometry = OwnedReply(xcb_get_geometry_reply(connection, geometryCookie, nullptr));
    if (geometry == nullptr) {
        return false;
    }
    // Qt does not own an installed filter, and this one is never deleted. It is in place before
    // the window can be mapped, so the MapNotify that sets shown_ is not missed.
    auto* watch = new HostWatch(window, host, std::move(ended));
    QCoreApplication::instance()->installNativeEventFilter(watch);

    // A child of the host's window: no window manager, no focus, no input of its own.
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                          Qt::WindowDoesNotAcceptFocus);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_X11DoNotAcceptFocus);
    // Forces the native window into being; without it windowHandle() on the next line could be
    // null.
    window.winId();
    window.windowHandle()->setParent(QWindow::fromWinId(host));
    // Set after the parent, so that 0, 0 is the host's top-left corner and not the screen's.
    window.setGeometry(0, 0, geometry->width, geometry->height);
    return true;
}

}  // namespace kestsss::platform
