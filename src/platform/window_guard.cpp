#include "platform/window_guard.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

#include <xcb/xcb.h>

#include "platform/run_window.h"
#include "platform/x11_display.h"

// Xlib last: its macros (Bool, Status, None) break the Qt headers.
#include <X11/Xlib.h>

namespace kestsss::platform {
namespace {

constexpr int CheckIntervalMilliseconds = 250;

struct Guarded {
    QPointer<QWidget> window;
    GuardLayer layer;
    QRect place;  // in device pixels, as the program placed it
};

struct Guard {
    bool started = false;
    bool checkQueued = false;
    std::vector<Guarded> windows;  // by layer, each layer in the order the windows came
    QTimer timer;
};

Guard& TheGuard() {
    static Guard guard;
    return guard;
}

// The window a guarded window is a child of: the guard's frame for every layer but the
// ground, or the root window.
Window ParentFor(Display* display, GuardLayer layer) {
    const unsigned long frame = RunWindow();
    return frame != 0 && layer != GuardLayer::Ground ? static_cast<Window>(frame)
                                                     : DefaultRootWindow(display);
}

// Every window mapped, raised, moved or unmapped in `parent` is told to this client as well.
void WatchChildrenOf(Display* display, Window parent) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, parent, &attributes) != 0 &&
        (attributes.your_event_mask & SubstructureNotifyMask) == 0) {
        XSelectInput(display, parent, attributes.your_event_mask | SubstructureNotifyMask);
    }
}

// The guarded windows that Qt shows now, lowest first.
std::vector<const Guarded*> ShownGuardedWindows() {
    std::vector<const Guarded*> shown;
    for (const Guarded& guarded : TheGuard().windows) {
        if (!guarded.window.isNull() && guarded.window->isVisible()) {
            shown.push_back(&guarded);
        }
    }
    return shown;
}

// The window's id as it is now: a window made again has a new one, which the widget's own
// winId() does not tell.
Window IdOf(const Guarded& guarded) {
    const QWindow* handle = guarded.window->windowHandle();
    return static_cast<Window>(handle != nullptr ? handle->winId() : guarded.window->winId());
}

Window ParentOf(Display* display, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
        return 0;
    }
    if (children != nullptr) {
        XFree(children);
    }
    return parent;
}

// Qt makes every window of its own a child of the root window: one that belongs in the
// guard's frame is moved there before it is first mapped.
void PlaceIn(Display* display, Window window, Window parent, const QRect& place) {
    if (parent != DefaultRootWindow(display)) {
        XReparentWindow(display, window, parent, place.x(), place.y());
    }
}

// A window destroyed by another client (or with the guard's frame) is made and shown again,
// at its place, as often as that happens. The widget is hidden before its handle goes: a
// show() after the handle's destroy() alone leaves Qt counting the widget as hidden, and a
// hidden widget is no longer guarded, so the next destruction would stay.
void MakeAgain(Display* display, const Guarded& guarded) {
    QWidget& widget = *guarded.window;
    QWidget* focus = widget.focusWidget();
    widget.hide();
    QWindow* handle = widget.windowHandle();
    handle->destroy();
    handle->create();
    PlaceIn(display, static_cast<Window>(handle->winId()), ParentFor(display, guarded.layer),
            guarded.place);
    widget.show();
    widget.activateWindow();
    if (focus != nullptr) {
        focus->setFocus();
    }
}

// Puts back what another client did to the window itself: taken into a window of its own,
// moved, resized or unmapped. Returns whether it had to; the window then goes on top again.
bool PutBack(Display* display, const Guarded& guarded) {
    const Window window = IdOf(guarded);
    const Window wanted = ParentFor(display, guarded.layer);
    const QRect& place = guarded.place;
    bool changed = false;
    if (const Window parent = ParentOf(display, window); parent != 0 && parent != wanted) {
        XReparentWindow(display, window, wanted, place.x(), place.y());
        changed = true;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        MakeAgain(display, guarded);
        return true;
    }
    if (QRect(attributes.x, attributes.y, attributes.width, attributes.height) != place) {
        XMoveResizeWindow(display, window, place.x(), place.y(),
                          static_cast<unsigned>(place.width()),
                          static_cast<unsigned>(place.height()));
        changed = true;
    }
    if (attributes.map_state != IsViewable) {
        XMapWindow(display, window);
        changed = true;
    }
    return changed;
}

// ---- The look that finds all as it should be, in one round trip ----
// A check that finds nothing to do is the usual one, four times a second. Its questions go to
// the server together and their answers come back together: one wait for the server where
// asking one after the other waits some six times, and each wait wakes two threads.

struct WindowLook {
    xcb_query_tree_cookie_t tree;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
};

// Whether this window is where the program placed it, a child of `parent` and mapped.
bool LooksRight(xcb_connection_t* connection, const WindowLook& look, xcb_window_t parent,
                const QRect& place) {
    const auto tree = OwnedReply(xcb_query_tree_reply(connection, look.tree, nullptr));
    const auto attributes =
        OwnedReply(xcb_get_window_attributes_reply(connection, look.attributes, nullptr));
    const auto geometry = OwnedReply(xcb_get_geometry_reply(connection, look.geometry, nullptr));
    return tree != nullptr && attributes != nullptr && geometry != nullptr &&
           tree->parent == parent && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
           QRect(geometry->x, geometry->y, geometry->width, geometry->height) == place;
}

// Whether none of the windows above the lowest of ours that are not ours is viewable.
bool OthersAboveUnmapped(xcb_connection_t* connection, const std::vector<xcb_window_t>& others) {
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(others.size());
    for (const xcb_window_t window : others) {
        cookies.push_back(xcb_get_window_attributes(connection, window));
    }
    bool unmapped = true;
    for (const auto cookie : cookies) {
        const auto attributes =
            OwnedReply(xcb_get_window_attributes_reply(connection, cookie, nullptr));
        unmapped =
            unmapped && (attributes == nullptr || attributes->map_state != XCB_MAP_STATE_VIEWABLE);
    }
    return unmapped;
}

// The guarded windows of one parent, lowest first, and the one window of another client
// that may lie above them there: the guard's frame, above the ground.
struct Siblings {
    xcb_window_t parent = XCB_NONE;
    std::vector<xcb_window_t> ours;
    xcb_window_t allowedAbove = XCB_NONE;
};

// Whether the parent's children hold ours in their order, with no window of anyone else
// mapped above the lowest of them.
bool StackLooksRight(xcb_connection_t* connection, xcb_query_tree_cookie_t parentTree,
                     const Siblings& siblings) {
    const auto tree = OwnedReply(xcb_query_tree_reply(connection, parentTree, nullptr));
    if (tree == nullptr) {
        return false;
    }
    const std::vector<xcb_window_t>& ours = siblings.ours;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::size_t next = 0;
    std::vector<xcb_window_t> others;
    for (int i = 0; i < count; ++i) {
        const xcb_window_t window = children[i];
        if (next < ours.size() && window == ours[next]) {
            ++next;
        } else if (std::find(ours.begin(), ours.end(), window) != ours.end()) {
            return false;
        } else if (next > 0 && window != siblings.allowedAbove) {
            others.push_back(window);
        }
    }
    return next == ours.size() && OthersAboveUnmapped(connection, others);
}

// The shown guarded windows by parent: those at the root window first, then those in the
// guard's frame.
std::vector<Siblings> SiblingsOf(Display* display, const std::vector<const Guarded*>& shown) {
    const auto root = static_cast<xcb_window_t>(DefaultRootWindow(display));
    const auto frame = static_cast<xcb_window_t>(RunWindow());
    std::vector<Siblings> groups{{root, {}, frame}};
    if (frame != 0) {
        groups.push_back({frame, {}, XCB_NONE});
    }
    for (const Guarded* guarded : shown) {
        const auto parent = static_cast<xcb_window_t>(ParentFor(display, guarded->layer));
        (parent == root ? groups.front() : groups.back())
            .ours.push_back(static_cast<xcb_window_t>(IdOf(*guarded)));
    }
    return groups;
}

// Whether `window` tells this client of changes to its children.
bool Watched(xcb_connection_t* connection, xcb_get_window_attributes_cookie_t cookie) {
    const auto watched = OwnedReply(xcb_get_window_attributes_reply(connection, cookie, nullptr));
    return watched != nullptr &&
           (watched->your_event_mask & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY) != 0;
}

// True when every shown guarded window is as the program placed it and stacked in its
// order on top of its parent's children, and each parent still tells this client of changes:
// nothing to do.
bool AllLooksRight(Display* display, const std::vector<const Guarded*>& shown) {
    xcb_connection_t* connection = XcbConnection();
    if (connection == nullptr) {
        return false;
    }
    const std::vector<Siblings> groups = SiblingsOf(display, shown);
    std::vector<xcb_get_window_attributes_cookie_t> parentAttributes;
    for (const Siblings& group : groups) {
        parentAttributes.push_back(xcb_get_window_attributes(connection, group.parent));
    }
    std::vector<WindowLook> looks;
    for (const Guarded* guarded : shown) {
        const auto window = static_cast<xcb_window_t>(IdOf(*guarded));
        looks.push_back({xcb_query_tree(connection, window),
                         xcb_get_window_attributes(connection, window),
                         xcb_get_geometry(connection, window)});
    }
    std::vector<xcb_query_tree_cookie_t> trees;
    for (const Siblings& group : groups) {
        trees.push_back(xcb_query_tree(connection, group.parent));
    }

    // Every answer is taken, also after a wrong one: none may stay queued.
    bool right = true;
    for (const auto cookie : parentAttributes) {
        right = Watched(connection, cookie) && right;
    }
    for (std::size_t i = 0; i < looks.size(); ++i) {
        const auto parent = static_cast<xcb_window_t>(ParentFor(display, shown[i]->layer));
        right = LooksRight(connection, looks[i], parent, shown[i]->place) && right;
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        right = StackLooksRight(connection, trees[i], groups[i]) && right;
    }
    return right;
}

void Check() {
    Guard& guard = TheGuard();
    guard.checkQueued = false;
    Display* display = XDisplay();
    if (display == nullptr) {
        return;
    }
    std::erase_if(guard.windows, [](const Guarded& guarded) { return guarded.window.isNull(); });
    const std::vector<const Guarded*> shown = ShownGuardedWindows();
    if (AllLooksRight(display, shown)) {
        return;
    }
    bool restack = false;
    for (const Guarded* guarded : shown) {
        restack = PutBack(display, *guarded) || restack;
    }
    xcb_connection_t* connection = XcbConnection();
    for (const Siblings& group : SiblingsOf(display, shown)) {
        WatchChildrenOf(display, group.parent);
        if (!restack &&
            StackLooksRight(connection, xcb_query_tree(connection, group.parent), group)) {
            continue;
        }
        // Each raise puts the window on top: raised lowest first, they end in their order,
        // and the guard's frame goes back above the ground.
        for (const xcb_window_t window : group.ours) {
            XRaiseWindow(display, window);
        }
        if (group.allowedAbove != XCB_NONE && !group.ours.empty()) {
            XRaiseWindow(display, group.allowedAbove);
        }
    }
    XFlush(display);
}

void QueueCheck() {
    Guard& guard = TheGuard();
    if (!guard.checkQueued) {
        guard.checkQueued = true;
        QTimer::singleShot(0, [] { Check(); });
    }
}

class StackingWatch : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        switch (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7F) {
            case XCB_MAP_NOTIFY:
            case XCB_UNMAP_NOTIFY:
            case XCB_CONFIGURE_NOTIFY:
            case XCB_CIRCULATE_NOTIFY:
            case XCB_REPARENT_NOTIFY:
            case XCB_VISIBILITY_NOTIFY:
                QueueCheck();
                break;
            default:
                break;
        }
        return false;
    }
};

void StartGuard() {
    Guard& guard = TheGuard();
    guard.started = true;
    QCoreApplication::instance()->installNativeEventFilter(new StackingWatch);
    OnRunWindowChange([] { QueueCheck(); });
    QObject::connect(&guard.timer, &QTimer::timeout, [] { Check(); });
    guard.timer.start(CheckIntervalMilliseconds);
}

}  // namespace

void KeepOnTop(QWidget& window, GuardLayer layer) {
    if (XDisplay() == nullptr) {
        return;
    }
    Guard& guard = TheGuard();
    if (!guard.started) {
        StartGuard();
    }
    const auto after = std::find_if(guard.windows.begin(), guard.windows.end(),
                                    [layer](const Guarded& g) { return g.layer > layer; });
    const qreal ratio = window.devicePixelRatioF();
    const QRect place(window.geometry().topLeft() * ratio, window.geometry().size() * ratio);
    guard.windows.insert(after, Guarded{&window, layer, place});
    if (!window.isVisible()) {
        PlaceIn(XDisplay(), static_cast<Window>(window.winId()), ParentFor(XDisplay(), layer),
                place);
    }
    QObject::connect(&window, &QObject::destroyed, [] { QueueCheck(); });
    QueueCheck();
}

QRect RootWindowGeometry() {
    Display* display = XDisplay();
    if (display == nullptr) {
        return {};
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, DefaultRootWindow(display), &attributes) == 0) {
        return {};
    }
    return {0, 0, attributes.width, attributes.height};
}

}  // namespace kestsss::platform
