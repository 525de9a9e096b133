// A run inside a host's window, as XScreenSaver, mate-screensaver and their settings'
// previews start one: the window named by --window-id, -window-id or XSCREENSAVER_WINDOW
// (-root for the root window). The whole saver shows inside that window at its size and
// nowhere else, follows its size, takes no grab and leaves the host its input, and ends on
// SIGTERM and with the window. A window id that names no window to draw in fails at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <thread>

#include "e2e/harness.h"

#include <X11/Xlib.h>

namespace kestsss::e2e {
namespace {

// XScreenSaver's settings dialog gives its previews a window of this size.
constexpr Box PreviewArea{100, 120, 423, 237};
constexpr Rgb HostColour{0, 0, 255};

std::string HexId(unsigned long id) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

// A host's window, made on a connection of its own as a host makes it: mapped, blue, with
// ButtonPress and KeyPress selected (which only one client may select on a window).
class HostWindow {
  public:
    HostWindow(const XServer& server, const Box& area)
        : display_(XOpenDisplay(server.DisplayName().c_str()), XCloseDisplay) {
        Display* d = display_.get();
        window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), area.left, area.top,
                                      static_cast<unsigned>(area.width),
                                      static_cast<unsigned>(area.height), 0, 0, 0x0000FF);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        XChangeWindowAttributes(d, window_, CWOverrideRedirect, &attributes);
        XSelectInput(d, window_, ButtonPressMask | KeyPressMask | ExposureMask);
        XMapWindow(d, window_);
        XSync(d, False);
    }

    unsigned long Id() const { return window_; }
    Display* Connection() const { return display_.get(); }

    void Resize(int width, int height) const {
        XResizeWindow(display_.get(), window_, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
        XSync(display_.get(), False);
    }
    void Destroy() const {
        XDestroyWindow(display_.get(), window_);
        XSync(display_.get(), False);
    }
    // Whether a button press reached the host's own window.
    bool GotButtonPress() const {
        XSync(display_.get(), False);
        XEvent event;
        bool got = false;
        while (XCheckTypedWindowEvent(display_.get(), window_, ButtonPress, &event)) {
            got = true;
        }
        return got;
    }
    // The run's windows inside the host's.
    std::vector<unsigned long> ChildIds() const {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::vector<unsigned long> ids;
        if (XQueryTree(display_.get(), window_, &root, &parent, &children, &count) != 0) {
            ids.assign(children, children + count);
        }
        if (children != nullptr) {
            XFree(children);
        }
        return ids;
    }
    // The run's windows inside the host's: their sizes.
    std::vector<Box> Children() const {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::vector<Box> boxes;
        if (XQueryTree(display_.get(), window_, &root, &parent, &children, &count) == 0) {
            return boxes;
        }
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display_.get(), children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable) {
                boxes.push_back({attributes.x, attributes.y, attributes.width, attributes.height});
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
        return boxes;
    }

  private:
    std::unique_ptr<Display, int (*)(Display*)> display_;
    Window window_ = 0;
};

// The ids of the viewable windows at the root: a hosted run adds none.
std::set<unsigned long> ViewableTopLevels(const XServer& server) {
    std::set<unsigned long> ids;
    for (const TopLevelWindow& window : server.TopLevelWindows()) {
        if (window.viewable) {
            ids.insert(window.id);
        }
    }
    return ids;
}

// The face within `area` of the screen, seen moving there.
bool FaceMovesIn(const XServer& server, const Box& area, std::chrono::milliseconds timeout) {
    std::optional<Box> before;
    return WaitUntil(
        [&] {
            const Screenshot shot = server.Capture(area);
            const std::optional<Box> now = shot.FaceStrokes();
            const bool moved = before && now && *before != *now && shot.ShowsAllFaceColours();
            before = now;
            return moved;
        },
        timeout, 50ms);
}

// The pixels of `shot` outside `area` that differ from `before`.
int ChangesOutside(const Screenshot& before, const Screenshot& shot, const Box& area) {
    int changes = 0;
    const Box& all = shot.Area();
    for (int y = all.top; y < all.Bottom(); ++y) {
        for (int x = all.left; x < all.Right(); ++x) {
            changes += !area.Contains(x, y) && !(shot.At(x, y) == before.At(x, y)) ? 1 : 0;
        }
    }
    return changes;
}

TEST(HostedRun, DrawsTheWholeSaverInsideAPreviewWindowAndNothingElse) {
    SaverRun run;
    run.X().SetScreenSaverTimeout(ShortDesktopTimeout);
    run.Write({{"Speed", "5"}, {"Keep Log", "True"}, {"PWProtected", "1"}});
    const std::string settingsBefore = ReadWholeFile(run.WindowsDir() / "control.ini").value();
    const HostWindow host(run.X(), PreviewArea);
    const Screenshot before = run.X().Capture();
    const std::set<unsigned long> windowsBefore = ViewableTopLevels(run.X());

    run.Start({"--window-id", HexId(host.Id())});
    ASSERT_TRUE(FaceMovesIn(run.X(), PreviewArea, StartTimeout))
        << "no face moving inside the host's window";
    EXPECT_EQ(host.Children(), (std::vector<Box>{{0, 0, PreviewArea.width, PreviewArea.height}}))
        << "the run's window does not fill the host's";
    const Screenshot shot = run.X().Capture();
    EXPECT_EQ(ChangesOutside(before, shot, PreviewArea), 0) << "drawn outside the host's window";
    EXPECT_EQ(shot.Count(HostColour, PreviewArea), 0) << "the host's window is not covered";
    EXPECT_EQ(ViewableTopLevels(run.X()), windowsBefore) << "a window of its own was mapped";
    // No grab, no lock, no guard: the host holds the input and locks; a click in the preview
    // reaches the host's window, and the run goes on.
    EXPECT_FALSE(run.X().KeyboardGrabbedElsewhere());
    EXPECT_FALSE(run.X().PointerGrabbedElsewhere());
    const Xdotool input = run.Input();
    input.MouseMove(PreviewArea.left + 10, PreviewArea.top + 10);
    input.Click();
    input.Key("space");
    EXPECT_TRUE(WaitUntil([&] { return host.GotButtonPress(); }, 3s))
        << "the click did not reach the host's window";
    EXPECT_TRUE(run.Saver().Running()) << "input ended a hosted run";
    // The host decides about the X server's screen saver: the run holds nothing off.
    EXPECT_TRUE(DesktopSaverComesOn(run.X(), IdlePastTimeout));

    const auto status = run.EndBy(SIGTERM);
    ASSERT_TRUE(status) << "still running after SIGTERM";
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    EXPECT_EQ(run.Saver().ErrorOutput(), "");
    EXPECT_EQ(ReadWholeFile(run.WindowsDir() / "control.ini").value_or(""), settingsBefore)
        << "a hosted run wrote a setting";
    const std::string log = ReadWholeFile(run.DefaultLogFile()).value_or("");
    EXPECT_NE(log.find("Start Kest's Screen Saver"), std::string::npos) << log;
    EXPECT_NE(log.find("Exit Kest's Screen Saver"), std::string::npos) << log;
}

TEST(HostedRun, FollowsTheWindowWhenItIsResized) {
    SaverRun run;
    const HostWindow host(run.X(), PreviewArea);
    run.Start({"-window-id", HexId(host.Id())});
    ASSERT_TRUE(FaceMovesIn(run.X(), PreviewArea, StartTimeout));

    const Box larger{PreviewArea.left, PreviewArea.top, 520, 340};
    host.Resize(larger.width, larger.height);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return host.Children() == std::vector<Box>{{0, 0, larger.width, larger.height}};
        },
        3s))
        << "the run's window did not follow the host's size";
    EXPECT_TRUE(WaitUntil([&] { return run.X().Capture(larger).Count(HostColour) == 0; }, 3s))
        << "the enlarged window is not covered";
    // The face reaches the new part: it bounces within the whole window.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::optional<Box> face = run.X().Capture(larger).FaceStrokes();
            return face &&
                   (face->Right() > PreviewArea.width || face->Bottom() > PreviewArea.height);
        },
        20s, 20ms))
        << "the face stays in the old size";
    ASSERT_TRUE(run.EndBy(SIGTERM));
}

TEST(HostedRun, EndsQuietlyWhenItsWindowIsDestroyed) {
    SaverRun run;
    run.Write({{"Speed", "5"}, {"Keep Log", "True"}});
    const HostWindow host(run.X(), PreviewArea);
    run.Start({"--window-id", HexId(host.Id())});
    ASSERT_TRUE(FaceMovesIn(run.X(), PreviewArea, StartTimeout));
    host.Destroy();
    const auto status = run.Saver().WaitForExit(EndTimeout);
    ASSERT_TRUE(status) << "still running after its window went";
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    EXPECT_EQ(run.Saver().ErrorOutput(), "");
    EXPECT_NE(ReadWholeFile(run.DefaultLogFile()).value_or("").find("Exit Kest's Screen Saver"),
              std::string::npos);
}

// A host may destroy its window at any moment of the start (XScreenSaver makes a new one
// for each mode it starts, and a preview goes with its dialog): before the run's window shows
// in it, the run fails as for a window that does not exist; after, it ends as on SIGTERM.
// Never is a window of its own left on the screen, nor a warning of Qt's printed.
TEST(HostedRun, AWindowThatGoesDuringTheStartFailsCleanly) {
    SaverRun run;
    const std::set<unsigned long> windowsBefore = ViewableTopLevels(run.X());
    for (const auto delay : {0ms, 20ms, 40ms, 60ms, 80ms, 100ms, 150ms, 200ms, 300ms}) {
        const HostWindow host(run.X(), PreviewArea);
        run.Start({"--window-id", HexId(host.Id())});
        std::this_thread::sleep_for(delay);
        host.Destroy();
        const auto status = run.Saver().WaitForExit(StartTimeout);
        ASSERT_TRUE(status) << "still running after its window went " << delay.count()
                            << " ms after the start";
        const std::string error = run.Saver().ErrorOutput();
        if (status->exited && status->code == 2) {
            EXPECT_EQ(error.rfind("kestsss: the window ", 0), 0u) << error;
            EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
        } else {
            EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
            EXPECT_EQ(error, "") << "after " << delay.count() << " ms";
        }
        EXPECT_EQ(ViewableTopLevels(run.X()), windowsBefore) << "a window was left";
    }
}

// To the program the display goes when the server closes its connections: here the server
// is told to close them (XKillClient), which the test's own connections survive.
TEST(HostedRun, EndsWhenTheDisplayGoes) {
    SaverRun run;
    const HostWindow host(run.X(), PreviewArea);
    run.Start({"--window-id", HexId(host.Id())});
    ASSERT_TRUE(FaceMovesIn(run.X(), PreviewArea, StartTimeout));
    const std::vector<unsigned long> runWindows = host.ChildIds();
    ASSERT_EQ(runWindows.size(), 1u);
    XKillClient(host.Connection(), runWindows.front());
    XSync(host.Connection(), False);
    const auto status = run.Saver().WaitForExit(EndTimeout);
    ASSERT_TRUE(status) << "still running after the X server went";
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    EXPECT_EQ(run.Saver().ErrorOutput(), "") << "no error to tell of";
}

// How the hosts name the window: XScreenSaver and mate-screensaver in XSCREENSAVER_WINDOW in
// hexadecimal, with or without -root, xsecurelock in decimal; --window-id wins over it.
struct WindowNaming {
    const char* name;
    std::vector<std::string> arguments;
    // The variable's value; "%x" and "%d" stand for the window's id.
    const char* variable;
};

class HostedRunNamedBy : public ::testing::TestWithParam<WindowNaming> {};

std::string Filled(std::string text, unsigned long id) {
    if (const auto at = text.find("%x"); at != std::string::npos) {
        text.replace(at, 2, HexId(id));
    }
    if (const auto at = text.find("%d"); at != std::string::npos) {
        text.replace(at, 2, std::to_string(id));
    }
    return text;
}

TEST_P(HostedRunNamedBy, DrawsInThatWindow) {
    SaverRun run;
    const HostWindow host(run.X(), PreviewArea);
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) {
        arguments.push_back(Filled(argument, host.Id()));
    }
    if (*GetParam().variable != '\0') {
        run.SetVariable("XSCREENSAVER_WINDOW", Filled(GetParam().variable, host.Id()));
    }
    run.Start(arguments);
    EXPECT_TRUE(FaceMovesIn(run.X(), PreviewArea, StartTimeout))
        << "no face moving inside the host's window";
    ASSERT_TRUE(run.EndBy(SIGTERM));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, HostedRunNamedBy,
    ::testing::Values(WindowNaming{"HexVariableAlone", {}, "%x"},
                      WindowNaming{"HexVariableWithRoot", {"--root"}, "%x"},
                      WindowNaming{"HexVariableWithSaverSwitch", {"/s"}, "%x"},
                      WindowNaming{"DecimalVariable", {"-root"}, "%d"},
                      WindowNaming{"DecimalOption", {"--window-id", "%d"}, ""},
                      WindowNaming{"OptionOverVariable", {"/s", "--window-id", "%x"}, "0x1234"}),
    [](const auto& naming) { return std::string(naming.param.name); });

TEST(HostedRun, RootDrawsOnTheRootWindow) {
    SaverRun run;
    run.Start({"--root"});
    EXPECT_TRUE(FaceMovesIn(run.X(), run.X().Screen(), StartTimeout));
    EXPECT_FALSE(run.X().KeyboardGrabbedElsewhere()) << "a hosted run grabbed the keyboard";
    ASSERT_TRUE(run.EndBy(SIGTERM));
}

TEST(HostedRun, WithTheSetupSwitchOpensTheSetup) {
    SaverRun run;
    run.Write({{"Speed", "5"}});
    const HostWindow host(run.X(), PreviewArea);
    run.Start({"--window-id", HexId(host.Id()), "/c"});
    EXPECT_TRUE(WaitUntil(
        [&] { return run.X().ShownWindowNamed("Kest's Screen Saver I v1.01").has_value(); },
        StartTimeout))
        << "no setup dialog";
    EXPECT_TRUE(host.Children().empty()) << "the saver runs in the host's window";
    ASSERT_TRUE(run.EndBy(SIGTERM));
}

// A window id that names no window to draw in, and one that is no number: one line on
// standard error, status 2, nothing shown anywhere.
struct BadWindowCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* variable;
};

class HostedRunGivenBadWindow : public ::testing::TestWithParam<BadWindowCase> {};

TEST_P(HostedRunGivenBadWindow, SaysSoAndFailsWithStatus2) {
    SaverRun run;
    const HostWindow host(run.X(), PreviewArea);
    // An id that names a pixmap, and one of an input-only window.
    Display* d = host.Connection();
    const Pixmap pixmap = XCreatePixmap(d, host.Id(), 8, 8, 24);
    XSetWindowAttributes attributes{};
    const Window inputOnly =
        XCreateWindow(d, host.Id(), 0, 0, 10, 10, 0, 0, InputOnly, CopyFromParent, 0, &attributes);
    XMapWindow(d, inputOnly);
    XSync(d, False);
    const auto fill = [&](std::string text) {
        if (text == "PIXMAP") {
            return HexId(pixmap);
        }
        if (text == "INPUTONLY") {
            return HexId(inputOnly);
        }
        return text;
    };
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) {
        arguments.push_back(fill(argument));
    }
    if (*GetParam().variable != '\0') {
        run.SetVariable("XSCREENSAVER_WINDOW", fill(GetParam().variable));
    }
    const std::set<unsigned long> windowsBefore = ViewableTopLevels(run.X());
    run.Start(arguments);
    const auto status = run.Saver().WaitForExit(StartTimeout);
    ASSERT_TRUE(status) << "still running with a bad window";
    EXPECT_TRUE(status->exited && status->code == 2) << Describe(*status);
    const std::string error = run.Saver().ErrorOutput();
    EXPECT_EQ(error.rfind("kestsss: ", 0), 0u) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_EQ(ViewableTopLevels(run.X()), windowsBefore) << "a window was shown";
    EXPECT_EQ(run.X().Capture(PreviewArea).Count(HostColour),
              (PreviewArea.width * PreviewArea.height))
        << "something was drawn in the host's window";
}

INSTANTIATE_TEST_SUITE_P(
    Ids, HostedRunGivenBadWindow,
    ::testing::Values(BadWindowCase{"NoSuchWindow", {"--window-id", "0x1fffff0"}, ""},
                      BadWindowCase{"NoSuchWindowInVariable", {}, "0x1fffff0"},
                      BadWindowCase{"Pixmap", {"--window-id", "PIXMAP"}, ""},
                      BadWindowCase{"InputOnlyWindow", {"-window-id", "INPUTONLY"}, ""},
                      BadWindowCase{"NotANumber", {"--window-id", "abc"}, ""},
                      BadWindowCase{"NotANumberInVariable", {"/s"}, "0xzz"},
                      BadWindowCase{"Zero", {"--window-id", "0"}, ""},
                      BadWindowCase{"Missing", {"/s", "--window-id"}, ""}),
    [](const auto& bad) { return std::string(bad.param.name); });

}  // namespace
}  // namespace kestsss::e2e
