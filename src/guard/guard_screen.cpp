#include "guard/guard_screen.h"

#include <xcb/screensaver.h>

#include <cstdlib>

#include "platform/xcb_reply.h"

namespace kestsss::guard {
namespace {

constexpr std::uint32_t RootEvents =
    XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
// The saver's windows are children of the guard's: their unmapping and destruction are told
// to it as those of its other windows are.
constexpr std::uint32_t WindowEvents =
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
constexpr std::uint16_t PointerEvents =
    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;

// The window's name, by which a look at the X server's windows tells it from the others.
constexpr char GuardWindowName[] = "kestsss guard";

// An invisible pointer: a one-pixel cursor whose mask shows nothing.
xcb_cursor_t MakeBlankCursor(xcb_connection_t* connection, xcb_window_t root) {
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, 1, pixmap, root, 1, 1);
    const xcb_cursor_t cursor = xcb_generate_id(connection);
    xcb_create_cursor(connection, cursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
    xcb_free_pixmap(connection, pixmap);
    return cursor;
}

}  // namespace

GuardScreen::~GuardScreen() {
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
    }
}

bool GuardScreen::Open() {
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection_) != 0) {
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    resourceMask_ = setup->resource_id_mask;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    const xcb_screen_t* screen = screens.data;
    root_ = screen->root;
    black_ = screen->black_pixel;
    width_ = screen->width_in_pixels;
    height_ = screen->height_in_pixels;
    blankCursor_ = MakeBlankCursor(connection_, root_);
    const std::uint32_t rootEvents = RootEvents;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootEvents);
    if (!MakeWindow()) {
        return false;
    }
    xcb_screensaver_suspend(connection_, 1);
    xcb_flush(connection_);
    return true;
}

bool GuardScreen::Broken() const {
    return connection_ == nullptr || xcb_connection_has_error(connection_) != 0;
}

bool GuardScreen::Reopen() {
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
    }
    holdsGrab_ = false;
    return Open();
}

int GuardScreen::Descriptor() const {
    return xcb_get_file_descriptor(connection_);
}

bool GuardScreen::MakeWindow() {
    window_ = xcb_generate_id(connection_);
    const std::uint32_t values[] = {black_, black_, 1, WindowEvents, blankCursor_};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, width_, height_, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                          XCB_CW_EVENT_MASK | XCB_CW_CURSOR,
                      values);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, sizeof GuardWindowName - 1, GuardWindowName);
    xcb_map_window(connection_, window_);
    // Made again while a saver runs, the window is the saver's new frame, and the focus
    // stays with the saver, which goes on holding the grab.
    if (saverBase_ == 0) {
        RaiseAndFocus();
    }
    return xcb_connection_has_error(connection_) == 0;
}

bool GuardScreen::IsSaverWindow(xcb_window_t window) const {
    return saverBase_ != 0 && (window & ~resourceMask_) == saverBase_;
}

ScreenNews GuardScreen::ReadNews() {
    ScreenNews news;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        switch (event->response_type & 0x7F) {
            case XCB_CONFIGURE_NOTIFY: {
                const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                if (configure->window == root_) {
                    FollowRootSize(configure->width, configure->height);
                }
                news.stackingChanged = news.stackingChanged || configure->event == root_;
                break;
            }
            case XCB_MAP_NOTIFY: {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                news.stackingChanged = news.stackingChanged || map->event == root_;
                break;
            }
            case XCB_REPARENT_NOTIFY: {
                const auto* reparent = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
                news.stackingChanged = news.stackingChanged || reparent->event == root_;
                break;
            }
            case XCB_CIRCULATE_NOTIFY: {
                const auto* circulate = reinterpret_cast<xcb_circulate_notify_event_t*>(event);
                news.stackingChanged = news.stackingChanged || circulate->event == root_;
                break;
            }
            case XCB_UNMAP_NOTIFY: {
                const auto* unmap = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
                news.saverWindowGone = news.saverWindowGone || IsSaverWindow(unmap->window);
                news.stackingChanged = news.stackingChanged || unmap->event == root_;
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                const auto* destroy = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
                news.saverWindowGone = news.saverWindowGone || IsSaverWindow(destroy->window);
                news.stackingChanged = news.stackingChanged || destroy->event == root_;
                break;
            }
            case XCB_EXPOSE:
                news.exposed = true;
                break;
            case XCB_KEY_PRESS:
                news.keys.push_back(*reinterpret_cast<xcb_key_press_event_t*>(event));
                break;
            default:
                break;
        }
        std::free(event);
    }
    return news;
}

void GuardScreen::FollowRootSize(std::uint16_t width, std::uint16_t height) {
    width_ = width;
    height_ = height;
}

std::optional<xcb_window_t> GuardScreen::HighestOtherWindowAbove(const xcb_window_t* children,
                                                                 int count, int ours) {
    // The attributes of every window above ours are asked for at once and read after.
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (int i = ours + 1; i < count; ++i) {
        cookies.push_back(xcb_get_window_attributes(connection_, children[i]));
    }
    std::optional<xcb_window_t> highest;
    for (int i = ours + 1; i < count; ++i) {
        auto attributes = OwnedReply(xcb_get_window_attributes_reply(
            connection_, cookies[static_cast<std::size_t>(i - ours - 1)], nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            highest = children[i];
        }
    }
    return highest;
}

void GuardScreen::KeepAbove() {
    // One round trip for the three questions; only what is wrong is put right, so that the
    // notices of our own changes end in a look that changes nothing.
    const auto treeCookie = xcb_query_tree(connection_, root_);
    const auto attributesCookie = xcb_get_window_attributes(connection_, window_);
    const auto geometryCookie = xcb_get_geometry(connection_, window_);
    auto tree = OwnedReply(xcb_query_tree_reply(connection_, treeCookie, nullptr));
    auto attributes =
        OwnedReply(xcb_get_window_attributes_reply(connection_, attributesCookie, nullptr));
    auto geometry = OwnedReply(xcb_get_geometry_reply(connection_, geometryCookie, nullptr));
    if (!tree) {
        return;
    }
    if (!attributes || !geometry) {
        MakeWindow();  // destroyed by another client
        return;
    }
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        xcb_map_window(connection_, window_);
    }
    if (geometry->x != 0 || geometry->y != 0 || geometry->width != width_ ||
        geometry->height != height_) {
        const std::uint32_t place[] = {0, 0, width_, height_};
        xcb_configure_window(connection_, window_,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             place);
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());  // bottom first
    const int count = xcb_query_tree_children_length(tree.get());
    int ours = -1;
    for (int i = 0; i < count; ++i) {
        if (children[i] == window_) {
            ours = i;
        }
    }
    if (ours < 0) {  // taken into another window
        xcb_reparent_window(connection_, window_, root_, 0, 0);
    } else if (const auto other = HighestOtherWindowAbove(children, count, ours)) {
        const std::uint32_t stacking[] = {*other, XCB_STACK_MODE_ABOVE};
        xcb_configure_window(connection_, window_,
                             XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, stacking);
    }
    xcb_flush(connection_);
}

void GuardScreen::RaiseAndFocus() {
    const std::uint32_t top = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &top);
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
}

bool GuardScreen::TakeGrab() {
    // Both are asked for before either answer is read: one round trip.
    const auto keyboardCookie = xcb_grab_keyboard(connection_, 0, root_, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    const auto pointerCookie =
        xcb_grab_pointer(connection_, 0, root_, PointerEvents, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_NONE, blankCursor_, XCB_CURRENT_TIME);
    auto keyboard = OwnedReply(xcb_grab_keyboard_reply(connection_, keyboardCookie, nullptr));
    auto pointer = OwnedReply(xcb_grab_pointer_reply(connection_, pointerCookie, nullptr));
    holdsGrab_ = keyboard && keyboard->status == XCB_GRAB_STATUS_SUCCESS && pointer &&
                 pointer->status == XCB_GRAB_STATUS_SUCCESS;
    return holdsGrab_;
}

void GuardScreen::ReleaseGrab() {
    // A key that comes between this and the saver's own grab goes to the focus: to the
    // guard's window, not to the window that a window manager focused after the dead saver's
    // windows went.
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
    // A round trip: once its answer is here, the server has handled both.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    holdsGrab_ = false;
}

}  // namespace kestsss::guard
