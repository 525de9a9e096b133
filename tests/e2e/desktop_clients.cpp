/*
 * Starts the other programs of a test desktop on a given X server: openbox, and a helper binary
 * that plays one role per process, such as recording input or holding a grab. Each is a
 * ChildProcess with DISPLAY pointed at the test's server, and counts as ready only once its effect
 * shows on that server, asked through the test's own connection. TriedDesktop puts the window
 * manager and a recorder together in that order. The destructors stop what was started.
 */
#include "e2e/desktop_clients.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "e2e/harness.h"
#include "e2e/scratch_dir.h"

namespace kestsss::e2e {
namespace {

constexpr auto ClientStartTimeout = 10s;
constexpr auto ClientStopTimeout = 5s;

// DISPLAY is taken out and then added as the last entry; the DesktopClient constructor relies on
// that place when it replaces the value for another screen.
ChildOptions OnDisplay(const XServer& server, const std::vector<std::string>& arguments) {
    ChildOptions options;
    options.arguments = arguments;
    options.environment = InheritedEnvironment({"DISPLAY"});
    options.environment.push_back("DISPLAY=" + server.DisplayName());
    return options;
}

// A window manager that follows the desktop's conventions names its check window on the root.
bool WindowManagerRunning(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Asks for a single item of type WINDOW. A missing property is still a Success, only with no
    // items, so the count decides as well.
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &after, &data);
    if (data != nullptr) {
        XFree(data);
    }
    return status == Success && count == 1;
}

// openbox names its check window before it manages windows, and forgets a window mapped in
// between: it is ready once a window of the test's own, mapped, gets a frame.
bool ManagesANewWindow(Display* display) {
    // Every try maps a fresh window, since one that openbox missed would never get its frame. The
    // sync makes sure the server has handled the mapping before its tree is asked about.
    const Window probe =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display, probe);
    XSync(display, False);
    const bool framed = WaitUntil(
        [&] {
            Window root = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (XQueryTree(display, probe, &root, &parent, &children, &count) == 0) {
                return false;
            }
            if (children != nullptr) {
                XFree(children);
            }
            // A window manager that adds a frame moves the window into it, so its parent is then
            // no longer the root.
            return parent != root;
        },
        300ms);
    XDestroyWindow(display, probe);
    XSync(display, False);
    return framed;
}

// Asks politely first, so that the program can clean up, and kills it only after 5 seconds.
// Waiting again after the kill reaps the process, so it is gone before the test goes on. An empty
// pointer is accepted, as when no process was made.
void Stop(std::unique_ptr<ChildProcess>& process) {
    if (process && process->Running()) {
        process->Signal(SIGTERM);
        if (!process->WaitForExit(ClientStopTimeout)) {
            process->Signal(SIGKILL);
            process->WaitForExit(ClientStopTimeout);
        }
    }
}

}  // namespace

std::string Name(WindowManagerKind kind) {
    return kind == WindowManagerKind::Openbox ? "Openbox" : "NoWindowManager";
}

WindowManager::WindowManager(const XServer& server, const std::filesystem::path& home) {
    std::filesystem::create_directories(home);
    ChildOptions options =
        OnDisplay(server, {"openbox", "--config-file", "/etc/xdg/openbox/rc.xml"});
    // Replaces the environment OnDisplay made, which leaves out DISPLAY alone. The XDG variables
    // go as well as HOME because they take precedence over it and would lead openbox back to the
    // user's own files; SESSION_MANAGER would tie it to the user's session.
    options.environment =
        InheritedEnvironment({"DISPLAY", "HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                              "XDG_DATA_HOME", "SESSION_MANAGER"});
    options.environment.push_back("DISPLAY=" + server.DisplayName());
    options.environment.push_back("HOME=" + home.string());
    options.outputFile = home / "openbox.log";
    process_ = std::make_unique<ChildProcess>(options);
    // The probe window is tried only once the check window is named, and both are repeated for up
    // to 10 seconds. Running out of time does not throw: the outcome is left in ready_ for the
    // caller to test.
    ready_ = WaitUntil(
        [&] {
            return WindowManagerRunning(server.Connection()) &&
                   ManagesANewWindow(server.Connection());
        },
        ClientStartTimeout);
}

WindowManager::~WindowManager() {
    Stop(process_);
}

DesktopClient::DesktopClient(const XServer& server, Role role, const std::filesystem::path& logFile,
                             int screen)
    : server_(server), role_(role), logFile_(logFile), screen_(screen) {
    std::vector<std::string> arguments{INPUT_RECORDER_BINARY};
    switch (role) {
        case Role::Record:
        case Role::Offer:
            arguments.insert(arguments.end(),
                             {role == Role::Record ? "record" : "offer", logFile.string()});
            // Emptied before the client starts, so that text from an earlier client with the same
            // file is not taken for this one's, and Received has a file to read from the
            // beginning.
            WriteWholeFile(logFile, "");
            break;
        case Role::Overlay:
            arguments.push_back("overlay");
            break;
        case Role::Hold:
            arguments.push_back("hold");
            break;
        case Role::HoldKeyboard:
            arguments.push_back("hold-keyboard");
            break;
        case Role::HoldPointer:
            arguments.push_back("hold-pointer");
            break;
        case Role::Compositor:
            arguments.push_back("compositor");
            break;
        case Role::Raise:
        case Role::UnmapOverlay:
            // These two roles take an interval in milliseconds where Record and Offer take the log
            // file.
            arguments.insert(arguments.end(), {role == Role::Raise ? "raise" : "unmap-overlay",
                                               std::to_string(RaiseIntervalMilliseconds)});
            break;
    }
    ChildOptions options = OnDisplay(server, arguments);
    if (screen != 0) {
        // The last entry is the DISPLAY that OnDisplay added; here it names the screen as well.
        options.environment.back() = "DISPLAY=" + server.ScreenDisplayName(screen);
    }
    // The client's own output goes beside its log, received.txt.out for received.txt, and to
    // /dev/null when there is no log file.
    outputFile_ = logFile.empty() ? std::filesystem::path()
                                  : std::filesystem::path(logFile.string() + ".out");
    options.outputFile = outputFile_;
    process_ = std::make_unique<ChildProcess>(options);
}

DesktopClient::~DesktopClient() {
    Stop(process_);
}

// The name looked for depends on the role. On the first screen a viewable top-level window is
// preferred; the search by name after it may also return one that is not viewable yet, which is
// why WaitUntilReady tests that again.
std::optional<TopLevelWindow> DesktopClient::ShownWindow() const {
    const std::string name = role_ == Role::Overlay ? OverlayWindowName
                             : role_ == Role::Raise ? RaiserWindowName
                                                    : RecorderWindowName;
    if (screen_ != 0) {
        return server_.FindWindowOnScreen(screen_, name);
    }
    // Under a window manager the window is a child of its frame: looked for by name below
    // the root's children.
    for (const TopLevelWindow& window : server_.TopLevelWindows()) {
        if (window.viewable && window.name == name) {
            return window;
        }
    }
    return server_.FindWindow(name);
}

// Readiness is judged by what the server reports. The grabbing roles are ready when the test's
// connection finds the device grabbed by another client, with the keyboard alone deciding for
// Hold. Offer is ready when the clipboard has an owner, whichever client that is, and the
// remaining roles when their window is viewable.
bool DesktopClient::WaitUntilReady() const {
    if (role_ == Role::Hold || role_ == Role::HoldKeyboard) {
        return WaitUntil([&] { return server_.KeyboardGrabbedElsewhere(); }, ClientStartTimeout);
    }
    if (role_ == Role::HoldPointer) {
        return WaitUntil([&] { return server_.PointerGrabbedElsewhere(); }, ClientStartTimeout);
    }
    if (role_ == Role::Offer) {
        Display* display = server_.Connection();
        const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
        return WaitUntil([&] { return XGetSelectionOwner(display, clipboard) != None; },
                         ClientStartTimeout);
    }
    return WaitUntil(
        [&] {
            const auto window = ShownWindow();
            return window && window->viewable;
        },
        ClientStartTimeout);
}

std::string DesktopClient::Received() const {
    // A log that cannot be read counts as nothing received.
    return ReadWholeFile(logFile_).value_or("");
}

// The window manager must be ready before the recorder maps its window, or it could miss that
// window. A failed ASSERT_TRUE leaves only this function, so the calling test has to check for a
// fatal failure before it uses the desktop.
void TriedDesktop::Prepare(const XServer& server, WindowManagerKind kind,
                           const ScratchDir& scratch) {
    if (kind == WindowManagerKind::Openbox) {
        windowManager_ = std::make_unique<WindowManager>(server, scratch.File("home"));
        ASSERT_TRUE(windowManager_->Ready()) << "openbox did not start";
    }
    recorder_ = std::make_unique<DesktopClient>(server, DesktopClient::Role::Record,
                                                scratch.File("received.txt"));
    ASSERT_TRUE(recorder_->WaitUntilReady()) << "the recorder did not show";
}

// True only for an exit with code 0 within 10 seconds; a program ended by a signal or still
// running by then gives false. Its output is discarded, as no file is named.
bool RunOnDisplay(const XServer& server, const std::vector<std::string>& arguments) {
    const auto status = RunToEnd(OnDisplay(server, arguments), 10s);
    return status && status->exited && status->code == 0;
}

}  // namespace kestsss::e2e
