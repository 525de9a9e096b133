// An X server of the test's own (Xvfb on a display number it picks itself), and what the
// tests ask it: screenshots, the screen saver's timeout, the pointer's image, grabs and the
// top-level windows.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/screenshot.h"

typedef struct _XDisplay Display;

namespace kestsss::e2e {

struct ScreenSize {
    int width = 640;
    int height = 480;
};

inline void PrintTo(const ScreenSize& size, std::ostream* out) {
    *out << size.width << "x" << size.height;
}

struct TopLevelWindow {
    unsigned long id = 0;
    std::string name;  // WM_NAME, "" when it has none
    Box geometry;
    bool viewable = false;
};

class XServer {
  public:
    // Starts Xvfb with one screen of `size` at 24 bits, and after it one X screen more of
    // each of `otherScreens` (":N.1", ...), without the Composite extension unless
    // `composite`; its own output goes to `logFile`.
    XServer(ScreenSize size, const std::filesystem::path& logFile,
            const std::vector<ScreenSize>& otherScreens = {}, bool composite = true);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& DisplayName() const { return displayName_; }  // ":N"
    Display* Connection() const { return display_; }
    ScreenSize Size() const { return size_; }
    Box Screen() const { return Box{0, 0, size_.width, size_.height}; }
    pid_t Pid() const { return server_->Pid(); }

    Screenshot Capture() const { return Capture(Screen()); }
    Screenshot Capture(const Box& area) const;
    // The whole of X screen `screen` (0: the default one).
    Screenshot CaptureScreen(int screen) const;
    int XScreens() const;
    // The display name of X screen `screen`: ":N.1".
    std::string ScreenDisplayName(int screen) const;

    int ScreenSaverTimeout() const;
    void SetScreenSaverTimeout(int seconds) const;
    // Whether the server's own screen saver is on: the screen-saver extension's state.
    bool ScreenSaverShowing() const;
    // Starts the idle time over, as input would, and switches the server's saver off.
    void ResetIdleTime() const;

    // Whether the pointer's current image has no visible pixel.
    bool PointerBlank() const;
    // Whether another client holds the keyboard (pointer) grab: this client's own grab is
    // refused as already grabbed.
    bool KeyboardGrabbedElsewhere() const;
    bool PointerGrabbedElsewhere() const;

    // Splits the screen into RandR monitors of these areas, the first one primary; whether
    // xrandr did it.
    bool SetMonitors(const std::vector<Box>& monitors) const;

    std::vector<TopLevelWindow> TopLevelWindows() const;
    // The root window's children and after them, above them all, the overlay window's: where
    // a run's windows lie (see OverlayChildren).
    std::vector<TopLevelWindow> TopLevelWindowsWithOverlay() const;
    // Sends `window` what a window manager sends when the user closes it: WM_DELETE_WINDOW of
    // WM_PROTOCOLS. Waits until the server has it.
    void SendCloseRequest(unsigned long window) const;
    // The windows that lie in the Composite overlay window of the default screen, which a
    // locked run's guard puts its window into; empty when no client holds that window.
    // Looking asks the server for it and lets it go again at once: one that nobody held is
    // made and mapped for that moment, which shows nothing new (it has no background).
    std::vector<unsigned long> OverlayChildren() const;
    // The first window named `name` anywhere in the tree (a window manager puts a client's
    // window into a frame of its own), the overlay window's included; its geometry is in its
    // parent's coordinates.
    std::optional<TopLevelWindow> FindWindow(const std::string& name) const;
    // The first window named `name` below the root window of X screen `screen`.
    std::optional<TopLevelWindow> FindWindowOnScreen(int screen, const std::string& name) const;
    // Every viewable window named `name` anywhere in the tree, lowest first (a window before
    // its children, the windows in the overlay window last), and the highest of them: a
    // locked run's windows lie inside its guard's.
    std::vector<TopLevelWindow> ShownWindowsNamed(const std::string& name) const;
    std::optional<TopLevelWindow> ShownWindowNamed(const std::string& name) const;
    // Starts counting windows created as children of the root window from now on.
    void WatchNewWindows() const;
    int NewWindowsSinceWatch() const;

  private:
    ScreenSize size_;
    std::unique_ptr<ChildProcess> server_;
    std::string displayName_;
    Display* display_ = nullptr;
    mutable int newWindows_ = 0;
};

}  // namespace kestsss::e2e
