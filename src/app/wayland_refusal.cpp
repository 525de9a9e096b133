/*
 * Checks, in order, that the start is a locked saver run and that the session shows a Wayland
 * sign; failing either test lets the start go on. Otherwise the sign found is worked into the
 * message on standard error, and the caller gets an exit status to end with.
 */
#include "app/wayland_refusal.h"

#include <cstdio>
#include <string>

#include "app/start.h"
#include "common/end_run.h"
#include "log/activity_log.h"
#include "lock/wayland_session.h"
#include "lock/run_lock.h"

namespace kestsss {
namespace {

const char* SignText(platform::WaylandSign sign) {
    switch (sign) {
        case platform::WaylandSign::SessionType:
            return "XDG_SESSION_TYPE is wayland";
        case platform::WaylandSign::WaylandDisplay:
            return "WAYLAND_DISPLAY is set";
        case platform::WaylandSign::XwaylandServer:
            return "the X server is Xwayland";
        // The caller returns before asking for this text, so the empty string does not reach the
        // message.
        case platform::WaylandSign::None:
            break;
    }
    return "";
}

}  // namespace

std::optional<int> RefuseLockOnWayland(std::string_view argumentText, const char* displayName) {
    // The lock setting is asked for only when the switch means a saver run.
    if (ModeForArguments(argumentText) != StartMode::Saver || !RunIsLocked()) {
        return std::nullopt;
    }
    const platform::WaylandSign sign = platform::WaylandSessionSign(displayName);
    if (sign == platform::WaylandSign::None) {
        return std::nullopt;
    }
    std::fprintf(stderr,
                 "kestsss: this is a Wayland session (%s), where an X program's keyboard grab "
                 "does not keep keys from the other windows, so the screen cannot be locked; the "
                 "password-protected run ends\n",
                 SignText(sign));
    // Logging affects only this line: the message above and the exit status below are the same
    // without it.
    if (LoggingOn()) {
        WriteLogLine(WaylandRefusalLogMessage);
    }
    return ScreenNotLockedExitStatus;
}

}  // namespace kestsss
