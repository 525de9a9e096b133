// Whether the program runs on a Wayland session. There the X server is Xwayland, which
// gives X clients their grabs and their focus among X windows only: the compositor goes on
// sending keys and clicks to its own (native Wayland) windows, so no X program can lock the
// screen.
#pragma once

namespace kestsss::platform {

// The first sign of a Wayland session found, in the order they are looked for.
enum class WaylandSign {
    None,
    SessionType,     // XDG_SESSION_TYPE says "wayland"
    WaylandDisplay,  // WAYLAND_DISPLAY names a compositor
    XwaylandServer,  // the X server at the display is Xwayland
};

// Looks at the environment first, then asks the X server at `displayName` (a DISPLAY value;
// null for DISPLAY's own) with a connection of its own, closed again. A server that does not
// answer gives no sign.
WaylandSign WaylandSessionSign(const char* displayName);

inline bool OnWaylandSession(const char* displayName) {
    return WaylandSessionSign(displayName) != WaylandSign::None;
}

}  // namespace kestsss::platform
