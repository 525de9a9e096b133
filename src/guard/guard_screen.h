// The guard's hold on the screen: one black override-redirect window over the whole root
// window, kept above every other window, in which the saver makes its own (its frame), and
// the keyboard and pointer grab that the guard holds while no saver does. The keyboard focus
// that the saver gives its windows falls back to this window when they go, so no key has
// another client's window to go to. A connection of its own to the X server, through xcb.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace kestsss::guard {

// What the server told since the last look.
struct ScreenNews {
    bool stackingChanged = false;  // a window of the root was mapped, moved, raised or lowered
    bool saverWindowGone = false;  // a window of the saver was destroyed or unmapped
    bool exposed = false;          // the guard's window must be drawn again
    std::vector<xcb_key_press_event_t> keys;
};

class GuardScreen {
  public:
    GuardScreen() = default;
    GuardScreen(const GuardScreen&) = delete;
    GuardScreen& operator=(const GuardScreen&) = delete;
    ~GuardScreen();

    // Connects, maps the black window on top and suspends the server's screen saver for as
    // long as the connection lasts. False without an X server.
    bool Open();
    // A connection the server closed (another client killed it) is made again.
    bool Broken() const;
    bool Reopen();

    int Descriptor() const;
    xcb_connection_t* Connection() const { return connection_; }
    xcb_window_t Window() const { return window_; }
    std::uint16_t Width() const { return width_; }
    std::uint16_t Height() const { return height_; }

    // The windows whose X resource ids have this base are the saver's; 0: there is no saver.
    void SetSaverResourceBase(std::uint32_t base) { saverBase_ = base; }

    // Reads every event the server has sent.
    ScreenNews ReadNews();

    // Puts the window back where it belongs: mapped, as large as the root window, above every
    // other mapped window. Made again when destroyed, with a new id.
    void KeepAbove();
    // Puts the window on top of everything and gives it the input focus.
    void RaiseAndFocus();

    // Takes the keyboard and the pointer; true when both are held. Another client's grab
    // refuses it.
    bool TakeGrab();
    // Lets both go and waits until the server has.
    void ReleaseGrab();
    bool HoldsGrab() const { return holdsGrab_; }

  private:
    bool MakeWindow();
    bool IsSaverWindow(xcb_window_t window) const;
    std::optional<xcb_window_t> HighestOtherWindowAbove(const xcb_window_t* children, int count,
                                                        int ours);
    void FollowRootSize(std::uint16_t width, std::uint16_t height);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
    xcb_cursor_t blankCursor_ = 0;
    std::uint32_t black_ = 0;
    std::uint16_t width_ = 0;
    std::uint16_t height_ = 0;
    std::uint32_t resourceMask_ = 0;
    std::uint32_t saverBase_ = 0;
    bool holdsGrab_ = false;
};

}  // namespace kestsss::guard
