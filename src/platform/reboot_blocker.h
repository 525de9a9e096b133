// The reboot-key blocker element. While a blocker with Enabled false exists, the key
// combinations that would leave the program (Ctrl+Alt+Del handled by the desktop, the window
// manager's shortcuts) reach the program instead, through its keyboard grab. Nothing here
// changes system files.
#pragma once

namespace kestsss::platform {

class RebootBlocker {
  public:
    RebootBlocker();
    ~RebootBlocker();
    RebootBlocker(const RebootBlocker&) = delete;
    RebootBlocker& operator=(const RebootBlocker&) = delete;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // True while at least one blocker with Enabled false exists.
    static bool RebootKeysBlocked();

  private:
    bool enabled_ = false;
};

}  // namespace kestsss::platform
