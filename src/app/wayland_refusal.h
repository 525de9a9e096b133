// A password-protected run refuses to start where it could not lock the screen: on a Wayland
// session, whose compositor hands keys to its own windows whatever an X grab holds.
#pragma once

#include <optional>
#include <string_view>

namespace kestsss {

inline constexpr char WaylandRefusalLogMessage[] =
    "Kest's Screen Saver - Screen not locked: a Wayland session";

// For the argument text of a protected saver run on a Wayland session: says why on standard
// error and, when logging is on, in the log, and gives the exit status the run ends with
// (ScreenNotLockedExitStatus). Nothing for any other start, which goes on as it is. Called
// before the guard starts or any window shows; `displayName` is the X display the run would
// show on (null for DISPLAY's own).
std::optional<int> RefuseLockOnWayland(std::string_view argumentText, const char* displayName);

}  // namespace kestsss
