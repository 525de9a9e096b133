/*
 * Checks how the session type and the display variable together decide whether a session counts as
 * Wayland, and which of the two is named as the sign. Each table row sets both variables through
 * scoped guards, asks, and restores them before the next row.
 */
#include "lock/wayland_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kestsss::platform {
namespace {

// Sets or unsets one variable for the length of a test, and puts the test's own back.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        // Copied before the change, because setenv or unsetenv may invalidate the pointer getenv
        // gave. An unset variable leaves own_ empty, which differs from one set to "".
        if (const char* own = std::getenv(name)) {
            own_ = own;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (own_) {
            setenv(name_, own_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, perhaps over a later value.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the guard; the literals used here do.
    const char* name_;
    std::optional<std::string> own_;
};

// No X server answers at this display: only the environment can say Wayland.
constexpr char NoServer[] = "unix:/nonexistent/kestsss-no-x-server";

TEST(WaylandSession, TheEnvironmentSaysWayland) {
    // The session type is matched without regard to case and wins when both variables point to
    // Wayland. An empty display name counts as unset.
    const struct {
        const char* sessionType;
        const char* waylandDisplay;
        WaylandSign sign;
    } cases[] = {
        {nullptr, nullptr, WaylandSign::None},
        {"x11", nullptr, WaylandSign::None},
        {"tty", "", WaylandSign::None},
        {"wayland", nullptr, WaylandSign::SessionType},
        {"Wayland", nullptr, WaylandSign::SessionType},
        {nullptr, "wayland-0", WaylandSign::WaylandDisplay},
        {"x11", "/run/user/1000/wayland-1", WaylandSign::WaylandDisplay},
        {"wayland", "wayland-0", WaylandSign::SessionType},
    };
    for (const auto& c : cases) {
        const ScopedVariable sessionType("XDG_SESSION_TYPE", c.sessionType);
        const ScopedVariable waylandDisplay("WAYLAND_DISPLAY", c.waylandDisplay);
        EXPECT_EQ(WaylandSessionSign(NoServer), c.sign)
            << "XDG_SESSION_TYPE " << (c.sessionType ? c.sessionType : "unset")
            << ", WAYLAND_DISPLAY " << (c.waylandDisplay ? c.waylandDisplay : "unset");
        EXPECT_EQ(OnWaylandSession(NoServer), c.sign != WaylandSign::None);
    }
}

}  // namespace
}  // namespace kestsss::platform
