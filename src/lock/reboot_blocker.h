// The reboot-key blocker element. While a blocker with Enabled false exists, the key
// combinations that would leave the program (Ctrl+Alt+Del handled by the desktop, the window
// manager's shortcuts) reach the program instead: its windows that carry a blocker hold the
// keyboard grab (system_modal.h) for as long as they are shown. Nothing here changes system
// files.
#pragma once

namespace kestsss::platform {

class RebootBlocker {
  public:
    RebootBlocker() = default;
    RebootBlocker(const RebootBlocker&) = delete;
    RebootBlocker& operator=(const RebootBlocker&) = delete;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

  private:
    bool enabled_ = false;
};

}  // namespace kestsss::platform
