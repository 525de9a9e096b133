#include "lock/window_guard.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <vector>

#include <xcb/composite.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include "lock/run_window.h"
#include "lock/wayland_session.h"
#include "x11/x11_display.h"

// Xlib last: its macros (Bool, Status, None) break the Qt headers.
#include <X11/Xlib.h>

namespace kestsss::platform {
namespace {

// Every change another client can make to the windows' place arrives as an event, and is
// looked at at once; this look is the safety net for what might not.
constexpr int CheckIntervalMilliseconds = 1000;

struct Guarded {
    QPointer<QWidget> window;
    GuardLayer layer;
    QRect place;  // in device pixels, as the program placed it
    Window root;  // of the screen the window is on
};

// A screen's Composite overlay window, as this client asked for it: 0 when the server has
// none.
struct Overlay {
    Window root;
    Window overlay;
};

struct Guard {
    bool started = false;
    bool checkQueued = false;
    std::vector<Guarded> windows;  // by layer, each layer in the order the windows came
    std::vector<Overlay> overlays;
    std::optional<bool> composite;
    // The window the guard's frame is a child of: its overlay window, or the root window.
    Window frameParent = 0;
    QTimer timer;
};

Guard& TheGuard() {
    static Guard guard;
    return guard;
}

// Whether the server has the Composite extension with overlay windows (0.3 or later), and
// is not Xwayland: a rootless Xwayland (Debian 12's 22.1) dies of windows put on its overlay
// window, and on a Wayland session no run is a lock anyway.
bool HasOverlayWindows(xcb_connection_t* connection) {
    Guard& guard = TheGuard();
    if (!guard.composite) {
        const xcb_query_extension_reply_t* extension =
            xcb_get_extension_data(connection, &xcb_composite_id);
        bool has = false;
        if (extension != nullptr && extension->present != 0 &&
            !OnWaylandSession(XDisplayName().c_str())) {
            const auto version = OwnedReply(xcb_composite_query_version_reply(
                connection, xcb_composite_query_version(connection, 0, 4), nullptr));
            has = version && (version->major_version > 0 || version->minor_version >= 3);
        }
        guard.composite = has;
    }
    return *guard.composite;
}

// The overlay window of `root`'s screen, asked for once and kept for the program's life (the
// server lets it go with the connection); 0 without the Composite extension. The server keeps
// it above every other window of the screen, override-redirect ones included, and the
// windows in it above every window of the screen's root.
Window OverlayOf(Window root) {
    Guard& guard = TheGuard();
    for (const Overlay& known : guard.overlays) {
        if (known.root == root) {
            return known.overlay;
        }
    }
    xcb_connection_t* connection = XcbConnection();
    Window overlay = 0;
    if (connection != nullptr && HasOverlayWindows(connection)) {
        const auto reply = OwnedReply(xcb_composite_get_overlay_window_reply(
            connection, xcb_composite_get_overlay_window(connection, static_cast<xcb_window_t>(root)),
            nullptr));
        overlay = reply ? reply->overlay_win : 0;
        if (overlay != 0) {
            // A compositor may have unmapped it: the windows in it show only where it does.
            xcb_map_window(connection, static_cast<xcb_window_t>(overlay));
        }
    }
    guard.overlays.push_back({root, overlay});
    return overlay;
}

bool IsOverlay(Window window) {
    const std::vector<Overlay>& overlays = TheGuard().overlays;
    return window != 0 && std::any_of(overlays.begin(), overlays.end(),
                                      [window](const Overlay& o) { return o.overlay == window; });
}

// The window a guarded window is a child of. The ground lies at its root window. Every
// other layer lies in the guard's frame on the screen the guard's frame covers; without a
// guard (or before it named its frame, and on the other screens of the display) in the
// screen's overlay window, or at the root window without the Composite extension.
Window ParentFor(Display* display, const Guarded& guarded) {
    if (guarded.layer == GuardLayer::Ground) {
        return guarded.root;
    }
    const unsigned long frame = RunWindow();
    if (frame != 0 && guarded.root == DefaultRootWindow(display)) {
        return static_cast<Window>(frame);
    }
    const Window overlay = OverlayOf(guarded.root);
    return overlay != 0 ? overlay : guarded.root;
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

// The root window of the screen that `window` is on.
Window RootOf(Display* display, Window window) {
    Window root = DefaultRootWindow(display);
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    Window found = 0;
    if (XGetGeometry(display, window, &found, &x, &y, &width, &height, &border, &depth) != 0) {
        root = found;
    }
    return root;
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
// guard's frame or an overlay window is moved there before it is first mapped.
void PlaceIn(Display* display, Window window, const Guarded& guarded) {
    const Window parent = ParentFor(display, guarded);
    if (parent != guarded.root) {
        XReparentWindow(display, window, parent, guarded.place.x(), guarded.place.y());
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
    PlaceIn(display, static_cast<Window>(handle->winId()), guarded);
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
    const Window wanted = ParentFor(display, guarded);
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
// that may lie above them there: the guard's frame, above the ground, when the frame lies at
// the root window too (on the overlay window it is above everything at the root anyway).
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

// The shown guarded windows by parent: those at the default root window first (watched
// also while none shows there), then the others in the order their first window came.
std::vector<Siblings> SiblingsOf(Display* display, const std::vector<const Guarded*>& shown) {
    const auto root = static_cast<xcb_window_t>(DefaultRootWindow(display));
    const auto frame = static_cast<xcb_window_t>(RunWindow());
    const auto allowedAbove = [&](xcb_window_t parent) -> xcb_window_t {
        return frame != 0 && TheGuard().frameParent == parent ? frame
                                                              : static_cast<xcb_window_t>(XCB_NONE);
    };
    std::vector<Siblings> groups{{root, {}, allowedAbove(root)}};
    for (const Guarded* guarded : shown) {
        const auto parent = static_cast<xcb_window_t>(ParentFor(display, *guarded));
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [parent](const Siblings& g) { return g.parent == parent; });
        if (group == groups.end()) {
            groups.push_back({parent, {}, allowedAbove(parent)});
            group = groups.end() - 1;
        }
        group->ours.push_back(static_cast<xcb_window_t>(IdOf(*guarded)));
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
        const auto parent = static_cast<xcb_window_t>(ParentFor(display, *shown[i]));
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
        // Another client may have unmapped the overlay window, and the windows with it (a
        // window already mapped is left as it is).
        if (IsOverlay(group.parent)) {
            XMapWindow(display, group.parent);
        }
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

// The guarded window that lies highest at this point of `root`'s screen; the ground, whose
// input goes to the saver window anyway, does not count. Null where there is none.
const Guarded* HighestAt(xcb_window_t root, int x, int y) {
    const std::vector<Guarded>& windows = TheGuard().windows;
    for (auto guarded = windows.rbegin(); guarded != windows.rend(); ++guarded) {
        // Every parent but the root window (the guard's frame, an overlay window) lies at the
        // root window's corner: a place is a place on the screen.
        if (guarded->layer != GuardLayer::Ground && !guarded->window.isNull() &&
            guarded->window->isVisible() && guarded->root == root &&
            guarded->place.contains(x, y)) {
            return &*guarded;
        }
    }
    return nullptr;
}

// A compositor gives the overlay window an empty input shape, so that the pointer's input
// goes through it to the windows below; the windows on it take none of their own then, and
// a click on the prompt lands on the ground below it (or, with the grab's owner events, is
// told as one on the root window). Such an event is given to the window that shows where
// the pointer is, as it would have been without the compositor.
void GiveToTheWindowShown(xcb_button_press_event_t& event) {
    if (event.same_screen == 0) {
        return;
    }
    bool fromGroundOrRoot = event.event == event.root;
    for (const Guarded& guarded : TheGuard().windows) {
        fromGroundOrRoot = fromGroundOrRoot || (guarded.layer == GuardLayer::Ground &&
                                                !guarded.window.isNull() &&
                                                static_cast<xcb_window_t>(IdOf(guarded)) == event.event);
    }
    if (!fromGroundOrRoot) {
        return;
    }
    const Guarded* shown = HighestAt(event.root, event.root_x, event.root_y);
    if (shown == nullptr) {
        return;
    }
    event.event = static_cast<xcb_window_t>(IdOf(*shown));
    event.child = XCB_NONE;
    event.event_x = static_cast<std::int16_t>(event.root_x - shown->place.x());
    event.event_y = static_cast<std::int16_t>(event.root_y - shown->place.y());
}

// The same for the X Input extension's events, in which Qt takes the pointer's input: a
// button press or release or a movement (the three have the same layout).
std::uint8_t InputExtensionOpcode() {
    static const std::uint8_t opcode = [] {
        xcb_connection_t* connection = XcbConnection();
        if (connection == nullptr) {
            return std::uint8_t{0};
        }
        constexpr char Name[] = "XInputExtension";
        const auto reply = OwnedReply(xcb_query_extension_reply(
            connection, xcb_query_extension(connection, sizeof Name - 1, Name), nullptr));
        return reply && reply->present != 0 ? reply->major_opcode : std::uint8_t{0};
    }();
    return opcode;
}

void GiveToTheWindowShown(xcb_input_button_press_event_t& event) {
    if (event.event_type != XCB_INPUT_BUTTON_PRESS &&
        event.event_type != XCB_INPUT_BUTTON_RELEASE && event.event_type != XCB_INPUT_MOTION) {
        return;
    }
    xcb_button_press_event_t core{};
    core.root = event.root;
    core.event = event.event;
    core.child = event.child;
    core.root_x = static_cast<std::int16_t>(event.root_x >> 16);
    core.root_y = static_cast<std::int16_t>(event.root_y >> 16);
    core.same_screen = 1;
    GiveToTheWindowShown(core);
    if (core.event != event.event) {
        event.event = core.event;
        event.child = XCB_NONE;
        event.event_x = event.root_x - (core.root_x - core.event_x) * 65536;
        event.event_y = event.root_y - (core.root_y - core.event_y) * 65536;
    }
}

class StackingWatch : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        switch (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7F) {
            // The three have the same layout.
            case XCB_BUTTON_PRESS:
            case XCB_BUTTON_RELEASE:
            case XCB_MOTION_NOTIFY:
                GiveToTheWindowShown(*static_cast<xcb_button_press_event_t*>(message));
                break;
            case XCB_GE_GENERIC:
                if (static_cast<const xcb_ge_generic_event_t*>(message)->extension ==
                        InputExtensionOpcode() &&
                    InputExtensionOpcode() != 0) {
                    GiveToTheWindowShown(*static_cast<xcb_input_button_press_event_t*>(message));
                }
                break;
            case XCB_MAP_NOTIFY:
            case XCB_UNMAP_NOTIFY:
            case XCB_DESTROY_NOTIFY:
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

// Where the guard's frame (or a host's window) lies: on its overlay window, or at the root
// window.
void LookWhereTheFrameIs() {
    Display* display = XDisplay();
    const auto frame = static_cast<Window>(RunWindow());
    TheGuard().frameParent = display != nullptr && frame != 0 ? ParentOf(display, frame) : 0;
}

void StartGuard() {
    Guard& guard = TheGuard();
    guard.started = true;
    QCoreApplication::instance()->installNativeEventFilter(new StackingWatch);
    LookWhereTheFrameIs();
    OnRunWindowChange([] {
        LookWhereTheFrameIs();
        QueueCheck();
    });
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
    const auto id = static_cast<Window>(window.winId());
    const Guarded guarded{&window, layer, place, RootOf(XDisplay(), id)};
    guard.windows.insert(after, guarded);
    if (!window.isVisible()) {
        PlaceIn(XDisplay(), id, guarded);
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
