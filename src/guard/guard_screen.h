// The guard's hold on the screen: on every screen of the display one black override-redirect
// window over the whole screen, kept above every other window, and the keyboard and pointer
// grab that the guard holds while no saver does. The window of the default screen is the
// saver's frame: the saver makes its own windows in it. The keyboard focus that the saver
// gives its windows falls back to that window when they go, so no key has another client's
// window to go to. When the server has the Composite extension the windows are children of
// each screen's overlay window, which the server keeps above every other window, override-
// redirect ones included, so that no window raised by another client can show over them;
// without it they are children of the root windows and raised again whenever another window
// goes over them. A connection of its own to the X server, through xcb.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace kestsss::guard {

// What the server told since the last look.
struct ScreenNews {
    bool stackingChanged = false;  // a window of a root or an overlay was mapped, moved, ...
    bool saverWindowGone = false;  // a window of the saver was destroyed or unmapped
    bool exposed = false;          // the frame must be drawn again
    bool keymapChanged = false;    // the keyboard's mapping changed
    std::vector<xcb_key_press_event_t> keys;
};

// One screen of the display and the guard's window over it.
struct ScreenCover {
    xcb_window_t root = 0;
    xcb_window_t overlay = 0;  // the screen's Composite overlay window; 0 without one
    xcb_window_t window = 0;
    // With an overlay window, a black window at the root as well, for the moments another
    // client unmaps the overlay window: kept above every other window there while no saver
    // runs (a saver keeps its own ground there, see lock/window_guard.h).
    xcb_window_t floor = 0;
    xcb_colormap_t colormap = 0;
    std::uint32_t black = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    // Where the window belongs.
    xcb_window_t Parent() const { return overlay != 0 ? overlay : root; }
};

class GuardScreen {
  public:
    GuardScreen() = default;
    GuardScreen(const GuardScreen&) = delete;
    GuardScreen& operator=(const GuardScreen&) = delete;
    // Lets the overlay windows go and closes the connection.
    ~GuardScreen();

    // Connects, maps a black window on top of every screen and suspends the server's screen
    // saver for as long as the connection lasts. False without an X server.
    bool Open();
    // A connection the server closed (another client killed it) is made again; everything
    // made on the old one (the windows among them) is made anew.
    bool Broken() const;
    bool Reopen();

    int Descriptor() const;
    xcb_connection_t* Connection() const { return connection_; }
    // The frame: the window over the default screen.
    xcb_window_t Window() const { return Frame().window; }
    std::uint16_t Width() const { return Frame().width; }
    std::uint16_t Height() const { return Frame().height; }
    xcb_colormap_t Colormap() const { return Frame().colormap; }
    std::uint32_t BlackPixel() const { return Frame().black; }
    // Whether the windows lie on the overlay windows.
    bool OnOverlay() const { return Frame().overlay != 0; }
    const std::vector<ScreenCover>& Covers() const { return covers_; }

    // The windows whose X resource ids have this base are the saver's; 0: there is no saver
    // (the floors go back on top at the root windows).
    void SetSaverResourceBase(std::uint32_t base);

    // Reads every event the server has sent.
    ScreenNews ReadNews();

    // Puts every window back where it belongs: mapped, as large as its screen, a child of
    // its overlay window (mapped too) or of its root window, above every other mapped window
    // there. A window destroyed is made again, with a new id.
    void KeepAbove();
    // Puts the frame on top of everything and gives it the input focus.
    void RaiseAndFocus();

    // Takes the keyboard and the pointer; true when both are held. Another client's grab
    // refuses it.
    bool TakeGrab();
    // Lets both go and waits until the server has.
    void ReleaseGrab();
    bool HoldsGrab() const { return holdsGrab_; }

  private:
    const ScreenCover& Frame() const {
        static const ScreenCover none;
        return covers_.empty() ? none : covers_[frameScreen_];
    }
    void FindOverlays();
    void PrepareOverlay(const ScreenCover& cover);
    bool MakeWindow(ScreenCover& cover);
    void MakeFloor(ScreenCover& cover);
    // Whether the screen's floor is kept on top of the root window's other children.
    bool FloorOnTop(const ScreenCover& cover) const;
    void KeepFloorAbove(ScreenCover& cover, xcb_query_tree_cookie_t rootTree,
                        xcb_get_window_attributes_cookie_t attributes,
                        xcb_get_geometry_cookie_t geometry);
    bool IsSaverWindow(xcb_window_t window) const;
    bool IsWatchedParent(xcb_window_t window) const;
    std::optional<xcb_window_t> HighestOtherWindowAbove(const xcb_window_t* children, int count,
                                                        int ours);
    void Close();

    xcb_connection_t* connection_ = nullptr;
    std::vector<ScreenCover> covers_;
    std::size_t frameScreen_ = 0;
    xcb_cursor_t blankCursor_ = 0;
    std::uint32_t resourceMask_ = 0;
    std::uint32_t saverBase_ = 0;
    bool holdsGrab_ = false;
};

}  // namespace kestsss::guard
