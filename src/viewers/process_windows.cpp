/*
 * Searches the X window tree from the root for windows carrying the wanted process id, then maps,
 * raises and asks activation for those that are shown or minimised. The atoms are looked up once
 * per call and handed down to the helpers. The search and the state checks each wait for the
 * server's replies, while the closing map, raise and activation requests expect none and go out
 * with the final flush.
 */
#include "viewers/process_windows.h"

#include <xcb/xcb.h>

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "x11/x11_display.h"
#include "x11/xcb_reply.h"

namespace kestsss::platform {
namespace {

// A window manager takes a request whose source is a pager as the user's own.
constexpr std::uint32_t SourcePager = 2;
// Client windows lie below the root, or one level further down in a window manager's frame.
constexpr int SearchDepth = 2;

// The 0 has the server create a name it does not know yet, so XCB_ATOM_NONE comes back only when
// the request itself failed.
xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name) {
    const auto reply = OwnedReply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The property is one 32-bit CARDINAL, so a missing one or one of another type gives a length
// other than 4 and no match. The comparison is made in long long: a negative `pid` matches no
// window.
bool BelongsTo(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom,
               long long pid) {
    const auto reply = OwnedReply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) != 4) {
        return false;
    }
    std::uint32_t owner = 0;
    std::memcpy(&owner, xcb_get_property_value(reply.get()), sizeof owner);
    return owner == pid;
}

// ICCCM's WM_STATE, which a window manager keeps on the windows it manages.
constexpr std::uint32_t IconicState = 3;

// WM_STATE is both the property's name and its type. Only its first 32-bit value, the state, is
// fetched; nullopt means the window has no such property or is gone.
std::optional<std::uint32_t> ManagedState(xcb_connection_t* connection, xcb_window_t window,
                                          xcb_atom_t stateAtom) {
    const auto reply = OwnedReply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, stateAtom, stateAtom, 0, 1), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < 4) {
        return std::nullopt;
    }
    std::uint32_t state = 0;
    std::memcpy(&state, xcb_get_property_value(reply.get()), sizeof state);
    return state;
}

// A window the user sees or has minimised; not a closed dialog nor a menu of the program.
bool ShownOrMinimised(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t stateAtom) {
    const auto attributes = OwnedReply(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    // No attributes come back for a window destroyed since the search. Menus and tooltips set
    // override_redirect to bypass the window manager.
    if (!attributes || attributes->override_redirect) {
        return false;
    }
    return attributes->map_state == XCB_MAP_STATE_VIEWABLE ||
           ManagedState(connection, window, stateAtom) == IconicState;
}

// With a depth of 2 the root's children are checked first, then the children of those that did not
// match, where depth is 1 and the descent ends. A matching window is not searched further, so its
// own subwindows are not collected.
void FindWindows(xcb_connection_t* connection, xcb_window_t parent, int depth, xcb_atom_t pidAtom,
                 long long pid, std::vector<xcb_window_t>& found) {
    const auto tree =
        OwnedReply(xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr));
    if (!tree) {
        return;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (BelongsTo(connection, children[i], pidAtom, pid)) {
            found.push_back(children[i]);
        } else if (depth > 1) {
            FindWindows(connection, children[i], depth - 1, pidAtom, pid, found);
        }
    }
}

void AskToActivate(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                   xcb_atom_t activeAtom) {
    // Zeroed first, so the data words not set below go out as 0.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = activeAtom;
    message.data.data32[0] = SourcePager;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root with the substructure masks, it reaches the window manager, which listens
    // there, and not the window's own program.
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

}  // namespace

void BringProcessWindowsToFront(long long pid) {
    xcb_connection_t* connection = XcbConnection();
    if (connection == nullptr) {
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t pidAtom = Atom(connection, "_NET_WM_PID");
    const xcb_atom_t activeAtom = Atom(connection, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t stateAtom = Atom(connection, "WM_STATE");
    std::vector<xcb_window_t> windows;
    FindWindows(connection, root, SearchDepth, pidAtom, pid, windows);
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    // The server lists children from bottom to top, so raising them in the order found keeps their
    // stacking among themselves.
    for (xcb_window_t window : windows) {
        if (!ShownOrMinimised(connection, window, stateAtom)) {
            continue;
        }
        xcb_map_window(connection, window);
        xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        AskToActivate(connection, root, window, activeAtom);
    }
    xcb_flush(connection);
}

}  // namespace kestsss::platform
