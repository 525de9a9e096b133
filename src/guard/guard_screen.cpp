/*
 * Keeps a black window over each screen of the X display and holds the keyboard and pointer while
 * no saver does. Open connects, finds the overlay windows and then builds the windows, since the
 * overlays decide which parent each window gets. After that the work runs in a loop: ReadNews
 * empties the event queue into a ScreenNews and takes in new screen sizes, and KeepAbove compares
 * the windows with the sizes and parents in covers_ and sends requests for what differs. The base
 * given to SetSaverResourceBase steers both halves: it tells which windows are the saver's, and
 * whether the frame takes the focus and the floors go on top. Once Broken is true no other call
 * gets anything done until Reopen has rebuilt everything on a new connection.
 */
#include "guard/guard_screen.h"

#include <xcb/composite.h>
#include <xcb/screensaver.h>
#include <xcb/shape.h>

#include <cstdlib>

#include "x11/xcb_grab.h"
#include "x11/xcb_reply.h"

namespace kestsss::guard {
namespace {

// The substructure part tells of the root's children being mapped, moved or restacked. The
// structure part tells of the root itself, and that is how ReadNews learns that a screen has a new
// size.
constexpr std::uint32_t RootEvents =
    XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
// The overlay window's own unmapping, and the windows that other clients map in it.
constexpr std::uint32_t OverlayEvents =
    XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
// The saver's windows are children of the frame: their unmapping and destruction are told
// to it as those of its other windows are.
constexpr std::uint32_t FrameEvents =
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
// The windows that are not the frame ask for neither keys nor exposure: nothing is drawn in them
// beyond their black background, which the server paints itself.
constexpr std::uint32_t CoverEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
constexpr std::uint16_t PointerEvents =
    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;

// The windows' names, by which a look at the X server's windows tells them from the others.
constexpr char GuardWindowName[] = "kestsss guard";
// Both names are sent with a length of sizeof minus 1, because an X string property carries no
// terminating null.
constexpr char FloorWindowName[] = "kestsss guard floor";

// An invisible pointer: a one-pixel cursor whose mask shows nothing.
xcb_cursor_t MakeBlankCursor(xcb_connection_t* connection, xcb_window_t root) {
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, 1, pixmap, root, 1, 1);
    const xcb_cursor_t cursor = xcb_generate_id(connection);
    xcb_create_cursor(connection, cursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
    // The pixmap can go at once: the server keeps what the cursor needs.
    xcb_free_pixmap(connection, pixmap);
    return cursor;
}

// Whether the server has the Composite extension with overlay windows (0.3 or later).
bool HasOverlayWindows(xcb_connection_t* connection) {
    // xcb keeps this answer in a cache of the connection, so the pointer must not be freed, and
    // later calls cost no further round trip.
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &xcb_composite_id);
    if (extension == nullptr || extension->present == 0) {
        return false;
    }
    // The request names the highest version the guard knows, 0.4, and the server answers with the
    // one it will speak. An answer of 0.2 gives false, 0.3 and 1.0 give true, and no answer gives
    // false.
    auto version = OwnedReply(xcb_composite_query_version_reply(
        connection, xcb_composite_query_version(connection, 0, 4), nullptr));
    return version && (version->major_version > 0 || version->minor_version >= 3);
}

bool HasShapes(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &xcb_shape_id);
    return extension != nullptr && extension->present != 0;
}

}  // namespace

GuardScreen::~GuardScreen() {
    Close();
}

// Does nothing on a second call, because connection_ is null by then. covers_ keeps its old ids
// until the next Open clears it, so they must not be used in between.
void GuardScreen::Close() {
    if (connection_ == nullptr) {
        return;
    }
    if (!Broken()) {
        // The server would let them go with the connection; said first, as xsecurelock does.
        for (const ScreenCover& cover : covers_) {
            if (cover.overlay != 0) {
                xcb_composite_release_overlay_window(connection_, cover.overlay);
            }
        }
        // xcb_disconnect does not send what is still buffered, so without this flush the releases
        // above would never reach the server.
        xcb_flush(connection_);
    }
    // Needed for a failed connection as well: xcb_connect returns an object even on error, and it
    // has to be given back this way.
    xcb_disconnect(connection_);
    connection_ = nullptr;
}

// Expects that no connection is open, since connection_ is overwritten; Reopen closes the old one
// first. After false, connection_ may still be set, and Close or the destructor frees it.
bool GuardScreen::Open() {
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection_) != 0) {
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    // The bits in this mask are those a client may choose freely in its resource ids; the
    // remaining bits are the same for everything one client makes. IsSaverWindow relies on that.
    resourceMask_ = setup->resource_id_mask;
    covers_.clear();
    for (xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup); screens.rem > 0;
         xcb_screen_next(&screens)) {
        const xcb_screen_t* screen = screens.data;
        ScreenCover cover;
        cover.root = screen->root;
        cover.colormap = screen->default_colormap;
        cover.black = screen->black_pixel;
        cover.width = screen->width_in_pixels;
        cover.height = screen->height_in_pixels;
        covers_.push_back(cover);
    }
    if (covers_.empty()) {
        return false;
    }
    // The number comes from the display name. One that matches no screen falls back to the first,
    // so frameScreen_ is a valid index whenever covers_ is not empty.
    frameScreen_ = screenNumber >= 0 && static_cast<std::size_t>(screenNumber) < covers_.size()
                       ? static_cast<std::size_t>(screenNumber)
                       : 0;
    // Made before any window, because MakeWindow and MakeFloor name the cursor when they create
    // theirs.
    blankCursor_ = MakeBlankCursor(connection_, Frame().root);
    FindOverlays();
    for (ScreenCover& cover : covers_) {
        const std::uint32_t rootEvents = RootEvents;
        // Selected before the windows are made, so that a change by another client from here on is
        // reported and leads to a new look.
        xcb_change_window_attributes(connection_, cover.root, XCB_CW_EVENT_MASK, &rootEvents);
        if (cover.overlay != 0) {
            PrepareOverlay(cover);
        }
    }
    // The frame first: the one the saver's windows go into, and the one with the focus.
    if (!MakeWindow(covers_[frameScreen_])) {
        return false;
    }
    for (ScreenCover& cover : covers_) {
        // The frame already has its window from the call above, and the test for 0 keeps it from
        // getting a second one.
        if (cover.window == 0 && !MakeWindow(cover)) {
            return false;
        }
        if (cover.overlay != 0) {
            MakeFloor(cover);
        }
    }
    xcb_screensaver_suspend(connection_, 1);
    xcb_flush(connection_);
    return true;
}

// Sends the requests for all screens first and reads the answers after, which takes one round trip
// instead of one for each screen. Without the extension every overlay stays 0 and Parent() gives
// the root window.
void GuardScreen::FindOverlays() {
    if (!HasOverlayWindows(connection_)) {
        return;
    }
    std::vector<xcb_composite_get_overlay_window_cookie_t> cookies;
    for (const ScreenCover& cover : covers_) {
        cookies.push_back(xcb_composite_get_overlay_window(connection_, cover.root));
    }
    for (std::size_t i = 0; i < covers_.size(); ++i) {
        auto overlay =
            OwnedReply(xcb_composite_get_overlay_window_reply(connection_, cookies[i], nullptr));
        // A screen whose request was refused is left at 0 and is covered at its root window, even
        // if other screens have an overlay.
        covers_[i].overlay = overlay ? overlay->overlay_win : 0;
    }
}

void GuardScreen::PrepareOverlay(const ScreenCover& cover) {
    // A compositor may have unmapped the overlay window or shaped it; the guard's windows
    // are seen only where it is. Its input shape is left as it is: the grabs take the input.
    xcb_map_window(connection_, cover.overlay);
    if (HasShapes(connection_)) {
        // A mask of XCB_NONE removes the bounding shape, so the window is its full rectangle
        // again.
        xcb_shape_mask(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, cover.overlay, 0, 0,
                       XCB_NONE);
    }
    const std::uint32_t overlayEvents = OverlayEvents;
    xcb_change_window_attributes(connection_, cover.overlay, XCB_CW_EVENT_MASK, &overlayEvents);
}

// An error on an xcb connection is final, so once this is true it stays true until Reopen.
bool GuardScreen::Broken() const {
    return connection_ == nullptr || xcb_connection_has_error(connection_) != 0;
}

// The server dropped the grab along with the old connection, so the flag has to be cleared and
// TakeGrab called again. saverBase_ is kept on purpose: a saver that still runs keeps the focus
// when MakeWindow makes the new frame. Window ids, the cursor and the descriptor taken earlier are
// no longer valid afterwards.
bool GuardScreen::Reopen() {
    Close();
    holdsGrab_ = false;
    return Open();
}

// Events that xcb read while it waited for a reply already lie in its own queue, and waiting on
// this descriptor does not show them. ReadNews should therefore run before a wait, not only after
// the descriptor turns readable.
int GuardScreen::Descriptor() const {
    return xcb_get_file_descriptor(connection_);
}

// The frame is recognised by its address, so cover must be an element of covers_ and not a copy.
// The requests are unchecked: false means that the connection broke, while a single refused
// request is not seen here.
bool GuardScreen::MakeWindow(ScreenCover& cover) {
    const bool frame = &cover == &covers_[frameScreen_];
    cover.window = xcb_generate_id(connection_);
    // The server reads the values in the order of their mask bits, from the lowest up: background,
    // border, override-redirect, events, cursor. A new attribute has to go in at its bit's place.
    // Override-redirect (1) keeps a window manager from placing or framing the window.
    const std::uint32_t values[] = {cover.black, cover.black, 1, frame ? FrameEvents : CoverEvents,
                                    blankCursor_};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, cover.window, cover.Parent(), 0, 0,
                      cover.width, cover.height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                          XCB_CW_EVENT_MASK | XCB_CW_CURSOR,
                      values);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, cover.window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, sizeof GuardWindowName - 1, GuardWindowName);
    xcb_map_window(connection_, cover.window);
    // Made again while a saver runs, the frame is the saver's new frame, and the focus stays
    // with the saver, which goes on holding the grab.
    if (frame && saverBase_ == 0) {
        RaiseAndFocus();
    }
    return xcb_connection_has_error(connection_) == 0;
}

// Writes a new id into cover.floor, both at the start and when KeepFloorAbove finds the old floor
// destroyed. The floor selects no events itself; the events selected on the root report what
// happens to it.
void GuardScreen::MakeFloor(ScreenCover& cover) {
    cover.floor = xcb_generate_id(connection_);
    const std::uint32_t values[] = {cover.black, cover.black, 1, blankCursor_};
    xcb_create_window(
        connection_, XCB_COPY_FROM_PARENT, cover.floor, cover.root, 0, 0, cover.width, cover.height,
        0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
        XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_CURSOR, values);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, cover.floor, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, sizeof FloorWindowName - 1, FloorWindowName);
    const std::uint32_t top = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_, cover.floor, XCB_CONFIG_WINDOW_STACK_MODE, &top);
    xcb_map_window(connection_, cover.floor);
}

// With a saver running and the frame on screen 0 of two, floor 0 is left where it lies and floor 1
// is still kept on top.
bool GuardScreen::FloorOnTop(const ScreenCover& cover) const {
    // The saver covers the frame's screen alone.
    return saverBase_ == 0 || &cover != &covers_[frameScreen_];
}

// A base other than 0 is only stored and takes effect in later calls. With 0 the floors are raised
// at once, without waiting for the next KeepAbove. Without a connection there is nothing to raise.
void GuardScreen::SetSaverResourceBase(std::uint32_t base) {
    saverBase_ = base;
    if (base == 0 && connection_ != nullptr) {
        for (const ScreenCover& cover : covers_) {
            if (cover.floor != 0) {
                const std::uint32_t top = XCB_STACK_MODE_ABOVE;
                xcb_configure_window(connection_, cover.floor, XCB_CONFIG_WINDOW_STACK_MODE, &top);
            }
        }
        xcb_flush(connection_);
    }
}

void GuardScreen::KeepFloorAbove(ScreenCover& cover, xcb_query_tree_cookie_t rootTree,
                                 xcb_get_window_attributes_cookie_t attributesCookie,
                                 xcb_get_geometry_cookie_t geometryCookie) {
    // All three answers are fetched before the first return, so that none is left waiting in xcb's
    // queue.
    auto tree = OwnedReply(xcb_query_tree_reply(connection_, rootTree, nullptr));
    auto attributes =
        OwnedReply(xcb_get_window_attributes_reply(connection_, attributesCookie, nullptr));
    auto geometry = OwnedReply(xcb_get_geometry_reply(connection_, geometryCookie, nullptr));
    if (!tree) {
        return;
    }
    // The root answered but the floor did not, so the floor no longer exists. The new one is made
    // mapped, in full size and on top, and needs no further look.
    if (!attributes || !geometry) {
        MakeFloor(cover);
        return;
    }
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        xcb_map_window(connection_, cover.floor);
    }
    if (geometry->x != 0 || geometry->y != 0 || geometry->width != cover.width ||
        geometry->height != cover.height) {
        const std::uint32_t place[] = {0, 0, cover.width, cover.height};
        xcb_configure_window(connection_, cover.floor,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             place);
    }
    // Mapping and size are put right even while a saver runs; only the stacking is left alone
    // then.
    if (!FloorOnTop(cover)) {
        return;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int ours = -1;
    for (int child = 0; child < count; ++child) {
        if (children[child] == cover.floor) {
            ours = child;
        }
    }
    if (ours < 0) {
        // The floor exists but is not among the root's children, so it was moved into another
        // window. Reparenting also puts it on top of its new siblings, which makes a restacking
        // request needless.
        xcb_reparent_window(connection_, cover.floor, cover.root, 0, 0);
    } else if (const auto other = HighestOtherWindowAbove(children, count, ours)) {
        // The sibling stands before the stack mode because its mask bit is the lower one.
        const std::uint32_t stacking[] = {*other, XCB_STACK_MODE_ABOVE};
        xcb_configure_window(connection_, cover.floor,
                             XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, stacking);
    }
}

// Clears the bits that the client chose and compares the rest. With a mask of 0x1fffff, window
// 0x3a00007 gives 0x3a00000 and matches a saver with that base. Without the test for 0, no saver
// would be taken for one with base 0.
bool GuardScreen::IsSaverWindow(xcb_window_t window) const {
    return saverBase_ != 0 && (window & ~resourceMask_) == saverBase_;
}

bool GuardScreen::IsWatchedParent(xcb_window_t window) const {
    for (const ScreenCover& cover : covers_) {
        if (window == cover.root || (cover.overlay != 0 && window == cover.overlay)) {
            return true;
        }
    }
    return false;
}

// Reads until the queue is empty; the flags only ever go from false to true within one call, and
// keys keep their order. xcb_poll_for_event gives null both for an empty queue and for a broken
// connection, so the caller has to ask Broken to tell them apart.
ScreenNews GuardScreen::ReadNews() {
    ScreenNews news;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        switch (event->response_type & 0x7F) {
            case XCB_CONFIGURE_NOTIFY: {
                const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                for (ScreenCover& cover : covers_) {
                    // The new size becomes what KeepAbove measures against. If the root grows from
                    // 1920x1080 to 2560x1440, the cover is 2560 wide from here on, and
                    // stackingChanged is set below because the event was selected on the root, so
                    // the windows follow at the next look.
                    if (configure->window == cover.root) {
                        cover.width = configure->width;
                        cover.height = configure->height;
                    }
                }
                news.stackingChanged = news.stackingChanged || IsWatchedParent(configure->event);
                break;
            }
            case XCB_MAP_NOTIFY: {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                // The event field is the window on which the notice was selected, not the one that
                // was mapped. A window mapped inside the frame names the frame here and does not
                // count as a change of stacking.
                news.stackingChanged = news.stackingChanged || IsWatchedParent(map->event);
                break;
            }
            case XCB_REPARENT_NOTIFY: {
                const auto* reparent = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
                news.stackingChanged = news.stackingChanged || IsWatchedParent(reparent->event);
                break;
            }
            case XCB_CIRCULATE_NOTIFY: {
                const auto* circulate = reinterpret_cast<xcb_circulate_notify_event_t*>(event);
                news.stackingChanged = news.stackingChanged || IsWatchedParent(circulate->event);
                break;
            }
            case XCB_UNMAP_NOTIFY: {
                const auto* unmap = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
                // Reaches this place because the frame, the saver windows' parent, selects
                // substructure events. Destroying a mapped window brings an unmap and a destroy
                // notice, and both set the same flag.
                news.saverWindowGone = news.saverWindowGone || IsSaverWindow(unmap->window);
                news.stackingChanged = news.stackingChanged || IsWatchedParent(unmap->event);
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                const auto* destroy = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
                news.saverWindowGone = news.saverWindowGone || IsSaverWindow(destroy->window);
                news.stackingChanged = news.stackingChanged || IsWatchedParent(destroy->event);
                break;
            }
            case XCB_EXPOSE: {
                const auto* expose = reinterpret_cast<xcb_expose_event_t*>(event);
                news.exposed = news.exposed || expose->window == Window();
                break;
            }
            case XCB_KEY_PRESS:
                // Copied by value, since the event itself is freed at the end of the loop.
                news.keys.push_back(*reinterpret_cast<xcb_key_press_event_t*>(event));
                break;
            case XCB_MAPPING_NOTIFY:
                // The server sends this to every client without being asked, so no event mask
                // mentions it.
                news.keymapChanged = true;
                break;
            // Errors of unchecked requests also arrive as events, with type 0. They end here and
            // are dropped, for example when a window was destroyed before a request about it was
            // handled.
            default:
                break;
        }
        std::free(event);
    }
    return news;
}

// Expects the children bottom first, as the server lists them, and ours as a valid index. For {A,
// ours, B, C} with C unmapped the result is B: the last viewable one wins, and unmapped windows
// hide nothing. An empty result means that nothing has to be restacked.
std::optional<xcb_window_t> GuardScreen::HighestOtherWindowAbove(const xcb_window_t* children,
                                                                 int count, int ours) {
    // The attributes of every window above ours are asked for at once and read after.
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (int i = ours + 1; i < count; ++i) {
        cookies.push_back(xcb_get_window_attributes(connection_, children[i]));
    }
    std::optional<xcb_window_t> highest;
    for (int i = ours + 1; i < count; ++i) {
        // The first window above ours has cookie 0: with ours = 1, child 2 reads cookies[0] and
        // child 3 reads cookies[1]. No answer means the window has been destroyed since the list
        // was made, and it is passed over.
        auto attributes = OwnedReply(xcb_get_window_attributes_reply(
            connection_, cookies[static_cast<std::size_t>(i - ours - 1)], nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            highest = children[i];
        }
    }
    return highest;
}

namespace {

// The questions of one look at one screen's window, asked together.
struct CoverLook {
    xcb_query_tree_cookie_t tree;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    // This field and those below are filled for screens with an overlay window only. On others
    // they stay zero, and KeepAbove does not read them.
    xcb_get_window_attributes_cookie_t overlayAttributes;
    xcb_get_geometry_cookie_t overlayGeometry;
    xcb_query_tree_cookie_t rootTree;
    xcb_get_window_attributes_cookie_t floorAttributes;
    xcb_get_geometry_cookie_t floorGeometry;
};

}  // namespace

void GuardScreen::KeepAbove() {
    // One round trip for the questions of every screen; only what is wrong is put right, so
    // that the notices of our own changes end in a look that changes nothing.
    std::vector<CoverLook> looks;
    for (const ScreenCover& cover : covers_) {
        CoverLook look{};
        look.tree = xcb_query_tree(connection_, cover.Parent());
        look.attributes = xcb_get_window_attributes(connection_, cover.window);
        look.geometry = xcb_get_geometry(connection_, cover.window);
        if (cover.overlay != 0) {
            look.overlayAttributes = xcb_get_window_attributes(connection_, cover.overlay);
            look.overlayGeometry = xcb_get_geometry(connection_, cover.overlay);
            look.rootTree = xcb_query_tree(connection_, cover.root);
            look.floorAttributes = xcb_get_window_attributes(connection_, cover.floor);
            look.floorGeometry = xcb_get_geometry(connection_, cover.floor);
        }
        looks.push_back(look);
    }
    // looks[i] holds the questions about covers_[i], so covers_ must not change its size or order
    // between the two loops.
    for (std::size_t i = 0; i < covers_.size(); ++i) {
        ScreenCover& cover = covers_[i];
        const CoverLook& look = looks[i];
        auto tree = OwnedReply(xcb_query_tree_reply(connection_, look.tree, nullptr));
        auto attributes =
            OwnedReply(xcb_get_window_attributes_reply(connection_, look.attributes, nullptr));
        auto geometry = OwnedReply(xcb_get_geometry_reply(connection_, look.geometry, nullptr));
        if (cover.overlay != 0) {
            auto overlayAttributes = OwnedReply(
                xcb_get_window_attributes_reply(connection_, look.overlayAttributes, nullptr));
            auto overlayGeometry =
                OwnedReply(xcb_get_geometry_reply(connection_, look.overlayGeometry, nullptr));
            // Another client unmapped the overlay window, or changed its size.
            if (overlayAttributes && overlayAttributes->map_state != XCB_MAP_STATE_VIEWABLE) {
                xcb_map_window(connection_, cover.overlay);
            }
            if (overlayGeometry && (overlayGeometry->x != 0 || overlayGeometry->y != 0 ||
                                    overlayGeometry->width != cover.width ||
                                    overlayGeometry->height != cover.height)) {
                const std::uint32_t place[] = {0, 0, cover.width, cover.height};
                xcb_configure_window(connection_, cover.overlay,
                                     XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                     place);
            }
            // Done before the checks on the window itself, whose early continues would otherwise
            // skip the floor.
            KeepFloorAbove(cover, look.rootTree, look.floorAttributes, look.floorGeometry);
        }
        // Without the list of the parent's children, a missing window cannot be told from a
        // missing parent, so this screen is left for a later look.
        if (!tree) {
            continue;
        }
        if (!attributes || !geometry) {
            MakeWindow(cover);  // destroyed by another client
            continue;
        }
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
            xcb_map_window(connection_, cover.window);
        }
        if (geometry->x != 0 || geometry->y != 0 || geometry->width != cover.width ||
            geometry->height != cover.height) {
            // The order x, y, width, height follows the mask bits.
            const std::uint32_t place[] = {0, 0, cover.width, cover.height};
            xcb_configure_window(connection_, cover.window,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                     XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                 place);
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());  // bottom first
        const int count = xcb_query_tree_children_length(tree.get());
        int ours = -1;
        for (int child = 0; child < count; ++child) {
            if (children[child] == cover.window) {
                ours = child;
            }
        }
        if (ours < 0) {  // taken into another window
            // Reparenting puts the window on top of its new siblings, so no restacking is needed
            // in this branch.
            xcb_reparent_window(connection_, cover.window, cover.Parent(), 0, 0);
        } else if (const auto other = HighestOtherWindowAbove(children, count, ours)) {
            // On the overlay window only another client's window made in it can lie above.
            const std::uint32_t stacking[] = {*other, XCB_STACK_MODE_ABOVE};
            xcb_configure_window(connection_, cover.window,
                                 XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                                 stacking);
        }
    }
    // Apart from what xcb sent while waiting for replies, the corrections are only buffered until
    // this point.
    xcb_flush(connection_);
}

// The server refuses the focus to a window that is not viewable, so the frame must have been
// mapped first; MakeWindow sends its map request before it calls this. Should the frame vanish,
// the focus falls back to the window under the pointer.
void GuardScreen::RaiseAndFocus() {
    const std::uint32_t top = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_, Window(), XCB_CONFIG_WINDOW_STACK_MODE, &top);
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, Window(), XCB_CURRENT_TIME);
    xcb_flush(connection_);
}

bool GuardScreen::TakeGrab() {
    // The grabs are of the devices, whichever screen the pointer is on.
    const GrabRequests grabs =
        AskForBothGrabs(connection_, Frame().root, false, PointerEvents, blankCursor_);
    // One grab without the other counts as not held, so holdsGrab_ is true only if both were
    // granted.
    holdsGrab_ = ReadBothGrabs(connection_, grabs).Both();
    return holdsGrab_;
}

void GuardScreen::ReleaseGrab() {
    // A key that comes between this and the saver's own grab goes to the focus: to the
    // frame, not to the window that a window manager focused after the dead saver's windows
    // went.
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, Window(), XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
    // A round trip: once its answer is here, the server has handled both.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    holdsGrab_ = false;
}

}  // namespace kestsss::guard
