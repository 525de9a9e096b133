// Input as a user gives it: xdotool sends pointer movement, clicks and keys through the X
// server's test extension, to whichever window has the pointer or the keyboard.
#pragma once

#include <string>
#include <vector>

namespace kestsss::e2e {

class Xdotool {
  public:
    explicit Xdotool(std::string displayName) : displayName_(std::move(displayName)) {}

    // Each returns whether xdotool did it (ran and ended with 0).
    bool MouseMove(int x, int y) const;
    bool MouseMoveRelative(int dx, int dy) const;
    bool Click(int button = 1) const;
    // A key or combination in xdotool's names: "a", "Return", "ctrl+alt+Delete".
    bool Key(const std::string& keys) const;
    bool Type(const std::string& text) const;
    // Any other xdotool command: {"windowunmap", "1234"}.
    bool Command(const std::vector<std::string>& arguments) const { return Run(arguments); }

  private:
    bool Run(const std::vector<std::string>& arguments) const;

    std::string displayName_;
};

}  // namespace kestsss::e2e
