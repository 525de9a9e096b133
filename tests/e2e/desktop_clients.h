// The other clients of a desktop, for tests that try to get past a locked screen: a real
// window manager (openbox), and a window behind the saver that records whatever input
// reaches it, with its two cousins, a window mapped over everything and a client that holds
// the keyboard, and a client that offers a selection to paste.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/scratch_dir.h"
#include "e2e/screenshot.h"
#include "e2e/x_server.h"

namespace kestsss::e2e {

enum class WindowManagerKind { Absent, Openbox };

// Every desktop a locked screen is tried under.
inline constexpr WindowManagerKind EveryWindowManager[] = {WindowManagerKind::Absent,
                                                           WindowManagerKind::Openbox};

std::string Name(WindowManagerKind kind);

// openbox with its packaged configuration (Alt+F4 closes, Alt+Tab switches, Super+d shows the
// desktop), its own files under `home`.
class WindowManager {
  public:
    WindowManager(const XServer& server, const std::filesystem::path& home);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Whether it took the screen within the start time.
    bool Ready() const { return ready_; }

  private:
    std::unique_ptr<ChildProcess> process_;
    bool ready_ = false;
};

// What the recorder's window is painted: any pixel of it on the screen is the desktop showing.
inline constexpr Rgb RecorderOrange{255, 128, 0};
inline constexpr char RecorderWindowName[] = "kestsss-recorder";
inline constexpr char OverlayWindowName[] = "kestsss-overlay";
inline constexpr char RaiserWindowName[] = "kestsss-raiser";
// How often the raiser raises its window again.
inline constexpr int RaiseIntervalMilliseconds = 20;

class DesktopClient {
  public:
    // Raise: a window like Overlay's that raises itself again every
    // RaiseIntervalMilliseconds. HoldKeyboard and HoldPointer: Hold of one device alone.
    // UnmapOverlay: unmaps the Composite overlay window every RaiseIntervalMilliseconds.
    // Compositor: holds the overlay window with an empty input shape, as a compositor does.
    enum class Role {
        Record,
        Overlay,
        Hold,
        Offer,
        Raise,
        HoldKeyboard,
        HoldPointer,
        UnmapOverlay,
        Compositor
    };

    // Starts it on `server`, on X screen `screen` (0: the default one); the recorder writes
    // what it receives to `logFile`, the offering client every request for its selections
    // ("request CLIPBOARD UTF8_STRING").
    DesktopClient(const XServer& server, Role role, const std::filesystem::path& logFile = {},
                  int screen = 0);
    ~DesktopClient();
    DesktopClient(const DesktopClient&) = delete;
    DesktopClient& operator=(const DesktopClient&) = delete;

    // Waits until its window is mapped, until it holds the keyboard and the pointer, or until
    // it owns the selections.
    bool WaitUntilReady() const;
    // The recorder's window, once mapped.
    std::optional<TopLevelWindow> ShownWindow() const;
    // Every key and button the recorder received, one a line ("key a", "button 1"); every
    // request the offering client was sent.
    std::string Received() const;
    bool Running() { return process_->Running(); }

  private:
    const XServer& server_;
    Role role_;
    std::filesystem::path logFile_;
    std::filesystem::path outputFile_;
    int screen_;
    std::unique_ptr<ChildProcess> process_;
};

// The desktop a locked run is tried on: its window manager, or none, and behind the run the
// recorder, which has the focus and writes what it receives to "received.txt".
class TriedDesktop {
  public:
    // Starts them on `server`, their files in `scratch`; one that does not start is a fatal
    // failure of the test.
    void Prepare(const XServer& server, WindowManagerKind kind, const ScratchDir& scratch);
    DesktopClient& Recorder() { return *recorder_; }

  private:
    std::unique_ptr<WindowManager> windowManager_;
    std::unique_ptr<DesktopClient> recorder_;
};

// Runs a program (wmctrl, xrandr) on `server`'s display to its end; whether it ended with 0.
bool RunOnDisplay(const XServer& server, const std::vector<std::string>& arguments);

}  // namespace kestsss::e2e
