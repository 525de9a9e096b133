/*
 * Looks for signs of Wayland from the cheapest to the dearest: two environment variables, then a
 * short-lived XCB connection to the server. On that connection the XWAYLAND extension settles the
 * matter, and without it the RandR output names are searched. A failed reply counts as no sign, so
 * an unreachable server ends in None.
 */
#include "lock/wayland_session.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/ascii_case.h"
#include "x11/xcb_reply.h"

namespace kestsss::platform {
namespace {

// Xwayland's own extension (Xwayland 23.1 and later) and the names it gives its RandR outputs
// ("XWAYLAND0", ...; every version, Debian 12's 22.1 too).
constexpr std::string_view XwaylandExtension = "XWAYLAND";
constexpr std::string_view XwaylandOutputPrefix = "XWAYLAND";

// A variable that is set but empty counts as not set.
bool VariableSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

bool SessionTypeIsWayland() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return type != nullptr && EqualIgnoringAsciiCase(type, "wayland");
}

bool HasExtension(xcb_connection_t* connection, std::string_view name) {
    const auto reply = OwnedReply(xcb_query_extension_reply(
        connection,
        xcb_query_extension(connection, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return reply != nullptr && reply->present != 0;
}

// Call this only once RANDR is known to be present: XCB shuts a connection down when a request
// goes to an extension the server lacks.
bool HasXwaylandOutput(xcb_connection_t* connection, xcb_window_t root) {
    // The server answers an older client's requests as the older version would: the version
    // is asked first, as RandR wants.
    const auto version = OwnedReply(xcb_randr_query_version_reply(
        connection, xcb_randr_query_version(connection, 1, 3), nullptr));
    if (version == nullptr) {
        return false;
    }
    const auto resources = OwnedReply(xcb_randr_get_screen_resources_current_reply(
        connection, xcb_randr_get_screen_resources_current(connection, root), nullptr));
    if (resources == nullptr) {
        return false;
    }
    const xcb_randr_output_t* outputs =
        xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    for (int i = 0; i < count; ++i) {
        const auto info = OwnedReply(xcb_randr_get_output_info_reply(
            connection,
            xcb_randr_get_output_info(connection, outputs[i], resources->config_timestamp),
            nullptr));
        // One unanswered output does not end the search; the others are still asked.
        if (info == nullptr) {
            continue;
        }
        // The name in the reply has no terminating null, so its length must go with it.
        const std::string_view name(
            reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
            static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())));
        // "XWAYLAND0" is cut to its first eight characters and matches; a shorter name such as
        // "DP-1" stays whole and does not.
        if (name.substr(0, XwaylandOutputPrefix.size()) == XwaylandOutputPrefix) {
            return true;
        }
    }
    return false;
}

bool ServerIsXwayland(const char* displayName) {
    xcb_connection_t* connection = xcb_connect(displayName, nullptr);
    bool xwayland = false;
    // xcb_connect returns an object even when it fails, never null, so failure shows only here,
    // and the disconnect below is due either way.
    if (xcb_connection_has_error(connection) == 0) {
        // The first screen's root is enough, whichever screen displayName picks.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xwayland = HasExtension(connection, XwaylandExtension) ||
                   (HasExtension(connection, "RANDR") && HasXwaylandOutput(connection, root));
    }
    xcb_disconnect(connection);
    return xwayland;
}

}  // namespace

WaylandSign WaylandSessionSign(const char* displayName) {
    if (SessionTypeIsWayland()) {
        return WaylandSign::SessionType;
    }
    if (VariableSet("WAYLAND_DISPLAY")) {
        return WaylandSign::WaylandDisplay;
    }
    if (ServerIsXwayland(displayName)) {
        return WaylandSign::XwaylandServer;
    }
    return WaylandSign::None;
}

}  // namespace kestsss::platform
