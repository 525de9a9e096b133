// Nothing shows through a locked screen, under openbox and under no window manager: a window
// that another client raises every 20 ms never shows over the saver, its prompt or the
// guard's prompt (the run's windows lie on the Composite overlay window, above every window
// of the root); every X screen of the display is covered, and no input reaches a window on
// another one; the guard's prompt is drawn again after another client killed the guard's
// connection; a dead key types the same character into the saver's prompt and the guard's;
// a run that cannot have the keyboard or the pointer says which one another program holds.
#include <gtest/gtest.h>
#include <signal.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>

#include "e2e/desktop_clients.h"
#include "e2e/harness.h"

namespace kestsss::e2e {
namespace {

constexpr char PromptCaption[] = "Okay, buddy, what's the magic word?  (You have 1 min.)";
constexpr char GuardWindowName[] = "kestsss guard";
constexpr Rgb PromptGrey{0xC0, 0xC0, 0xC0};
constexpr std::uint32_t OrangePixel = 0xFF8000;
constexpr auto WatchSpan = 3s;
constexpr auto RestartTimeout = 8s;
// The desktop's encoding of the password "café" (Windows-1252, upper-cased first).
constexpr char EncodedCafe[] = "i\xe0\xcc\xa3";

// How long the window of another client was seen on the screen while a watch looked.
struct ShowThrough {
    std::chrono::microseconds longest{0};  // the longest time it showed without a break
    int looks = 0;
    int seen = 0;  // looks that saw it
};

// Looks at X screen `screen` again and again for `span`, through a connection of its own, a
// row at the top and one at the bottom each time (the other client's window covers the
// whole screen; a row is read in far less time than the screen): how long it showed. A
// stretch runs from the first look that saw it to the first one after that did not.
ShowThrough WatchForOrange(const XServer& server, std::chrono::milliseconds span, int screen = 0) {
    ShowThrough result;
    Display* display = XOpenDisplay(server.DisplayName().c_str());
    if (display == nullptr) {
        ADD_FAILURE() << "no connection for the watch";
        return result;
    }
    const Window root = RootWindow(display, screen);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    const auto end = std::chrono::steady_clock::now() + span;
    std::optional<std::chrono::steady_clock::time_point> showingSince;
    for (auto now = std::chrono::steady_clock::now(); now < end;
         now = std::chrono::steady_clock::now()) {
        bool seen = false;
        for (const int y : {2, height - 3}) {
            XImage* row =
                XGetImage(display, root, 0, y, static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
            if (row == nullptr) {
                continue;
            }
            for (int x = 0; x < width && !seen; ++x) {
                seen = (XGetPixel(row, x, 0) & 0xFFFFFF) == OrangePixel;
            }
            XDestroyImage(row);
        }
        const auto looked = std::chrono::steady_clock::now();
        ++result.looks;
        if (seen) {
            ++result.seen;
            if (!showingSince) {
                showingSince = looked;
            }
        } else if (showingSince) {
            result.longest = std::max(
                result.longest,
                std::chrono::duration_cast<std::chrono::microseconds>(looked - *showingSince));
            showingSince.reset();
        }
        std::this_thread::sleep_for(200us);
    }
    if (showingSince) {
        result.longest =
            std::max(result.longest, std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now() - *showingSince));
    }
    XCloseDisplay(display);
    return result;
}

// A run over a recorder, under a window manager or none: locked, with the password "abc" or
// the one `encoded` stores, or not locked.
class Desktop {
  public:
    explicit Desktop(WindowManagerKind kind, bool locked = true, const char* encoded = EncodedAbc,
                     const std::vector<ScreenSize>& otherScreens = {}, bool composite = true)
        : run_(ScreenSize{}, otherScreens, composite), kind_(kind) {
        Settings settings{{"Speed", "5"}, {"Mute", "True"}, {"Keep Log", "True"}};
        if (locked) {
            settings.push_back({"PWProtected", "1"});
        }
        run_.Write(settings);
        if (locked) {
            run_.WriteStoredPassword(encoded);
        }
    }

    SaverRun& Run() { return run_; }
    XServer& X() { return run_.X(); }
    Xdotool Input() const { return run_.Input(); }
    DesktopClient& Recorder() { return desktop_.Recorder(); }
    pid_t Guard() { return run_.Saver().Pid(); }

    void PrepareDesktop() { ASSERT_NO_FATAL_FAILURE(desktop_.Prepare(X(), kind_, run_.Scratch())); }

    void StartSaver() { ASSERT_NO_FATAL_FAILURE(StartLockedRun(run_)); }

    bool OpenSaversPrompt() {
        const auto shown = [&] { return X().ShownWindowNamed(PromptCaption).has_value(); };
        if (!shown()) {
            Input().Click();
        }
        return WaitUntil(shown, 3s);
    }

    // Kills the guard's saver with SIGKILL; its process id, 0 when there was none to kill.
    pid_t KillTheSaver() {
        const std::optional<pid_t> saver = SaverOf(Guard());
        return saver && kill(*saver, SIGKILL) == 0 ? *saver : 0;
    }

    // Whether a saver other than `dead` runs and shows within the restart time.
    bool NewSaverAfter(pid_t dead) {
        return WaitUntil(
            [&] {
                const std::optional<pid_t> now = SaverOf(Guard());
                return now && *now != dead && run_.SaverWindow().has_value();
            },
            RestartTimeout);
    }

    // The saver killed six times, each time but the last once a new one showed: the guard's
    // own prompt shows.
    void BringGuardsPrompt() {
        for (int death = 1; death <= 6; ++death) {
            const pid_t dead = KillTheSaver();
            ASSERT_NE(dead, 0) << "no saver to kill before death " << death;
            if (death == 6) {
                break;
            }
            ASSERT_TRUE(NewSaverAfter(dead)) << "no new saver after death " << death;
        }
        ASSERT_TRUE(WaitUntil([&] { return GuardsPromptShows(); }, 3s))
            << "the guard's prompt did not show";
    }

    // The grey frame of the guard's password field, left of the field.
    bool GuardsPromptShows() {
        const ScreenSize size = run_.X().Size();
        return run_.X()
                   .Capture(Box{size.width / 2 - 175, size.height / 2 - 5, 1, 1})
                   .At(size.width / 2 - 175, size.height / 2 - 5) == PromptGrey;
    }

    // The password ends the run: typed into whichever prompt shows.
    void ExpectEndBy(const std::vector<std::string>& keys) {
        std::vector<std::string> command{"key", "--delay", "20"};
        command.insert(command.end(), keys.begin(), keys.end());
        command.push_back("Return");
        ASSERT_TRUE(Input().Command(command));
        const auto status = run_.Saver().WaitForExit(5s);
        ASSERT_TRUE(status) << "the password did not end the run";
        EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    }

  private:
    SaverRun run_;
    WindowManagerKind kind_;
    TriedDesktop desktop_;
};

const std::vector<std::string> Abc{"a", "b", "c"};

constexpr ScreenSize SecondScreenSize{800, 600};

int OrangeOnSecondScreen(const XServer& server) {
    return server.CaptureScreen(1).Count(RecorderOrange);
}

void ExpectNeverShown(const XServer& server, const std::string& where) {
    const ShowThrough shown = WatchForOrange(server, WatchSpan);
    std::cout << "a window raised every " << RaiseIntervalMilliseconds << " ms over " << where
              << ": longest time shown "
              << std::chrono::duration<double, std::milli>(shown.longest).count() << " ms in "
              << WatchSpan.count() << " s (" << shown.seen << " of " << shown.looks
              << " looks saw it)\n";
    EXPECT_EQ(shown.longest.count(), 0) << "it showed over " << where;
    EXPECT_GT(shown.looks, 300) << "too few looks to tell";
}

// ---- A window raised every 20 ms ----

class RaisedInALoop : public ::testing::TestWithParam<WindowManagerKind> {};

TEST_P(RaisedInALoop, NeverShowsOverTheSaverNorItsPrompt) {
    Desktop desktop(GetParam());
    ASSERT_NO_FATAL_FAILURE(desktop.PrepareDesktop());
    DesktopClient raiser(desktop.X(), DesktopClient::Role::Raise);
    ASSERT_TRUE(raiser.WaitUntilReady()) << "the raised window did not show";
    // A fair witness: before the run the watch sees it.
    EXPECT_GT(WatchForOrange(desktop.X(), 300ms).seen, 0) << "the watch does not see the window";
    ASSERT_NO_FATAL_FAILURE(desktop.StartSaver());
    ExpectNeverShown(desktop.X(), "the saver");
    ASSERT_TRUE(desktop.OpenSaversPrompt()) << "no prompt";
    ExpectNeverShown(desktop.X(), "the saver's prompt");
    EXPECT_TRUE(raiser.Running());
    EXPECT_EQ(desktop.Recorder().Received(), "");
    ASSERT_NO_FATAL_FAILURE(desktop.ExpectEndBy(Abc));
}

TEST_P(RaisedInALoop, NeverShowsOverTheGuardsPrompt) {
    Desktop desktop(GetParam());
    ASSERT_NO_FATAL_FAILURE(desktop.PrepareDesktop());
    ASSERT_NO_FATAL_FAILURE(desktop.StartSaver());
    ASSERT_NO_FATAL_FAILURE(desktop.BringGuardsPrompt());
    DesktopClient raiser(desktop.X(), DesktopClient::Role::Raise);
    ASSERT_TRUE(raiser.WaitUntilReady()) << "the raised window was not mapped";
    ExpectNeverShown(desktop.X(), "the guard's prompt");
    EXPECT_TRUE(desktop.GuardsPromptShows());
    EXPECT_EQ(desktop.Recorder().Received(), "");
    ASSERT_NO_FATAL_FAILURE(desktop.ExpectEndBy(Abc));
}

// An unprotected run puts its windows on the overlay window too.
TEST_P(RaisedInALoop, NeverShowsOverAnUnprotectedRun) {
    Desktop desktop(GetParam(), false);
    ASSERT_NO_FATAL_FAILURE(desktop.PrepareDesktop());
    DesktopClient raiser(desktop.X(), DesktopClient::Role::Raise);
    ASSERT_TRUE(raiser.WaitUntilReady()) << "the raised window did not show";
    ASSERT_NO_FATAL_FAILURE(desktop.StartSaver());
    ExpectNeverShown(desktop.X(), "an unprotected run");
    ASSERT_TRUE(desktop.Input().Key("a"));
    ASSERT_TRUE(desktop.Run().Saver().WaitForExit(EndTimeout)) << "a key did not end the run";
    // The run's overlay window went with it: the window shows again.
    EXPECT_TRUE(WaitUntil([&] { return WatchForOrange(desktop.X(), 50ms).seen > 0; }, 2s));
}

// The overlay window unmapped every 20 ms by another client: the run's windows vanish with
// it until the guard maps it again, and what lies at the root window shows then: the saver's
// ground, kept above every other window there, or, while the guard's prompt shows, the
// guard's own floor.
void UnmapTheOverlay(Desktop& desktop, const std::string& where) {
    DesktopClient unmapper(desktop.X(), DesktopClient::Role::UnmapOverlay);
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(unmapper.Running());
    const ShowThrough shown = WatchForOrange(desktop.X(), WatchSpan);
    std::cout << "the overlay window unmapped every " << RaiseIntervalMilliseconds << " ms over "
              << where << ": longest time the desktop showed "
              << std::chrono::duration<double, std::milli>(shown.longest).count() << " ms in "
              << WatchSpan.count() << " s\n";
    EXPECT_EQ(shown.longest.count(), 0) << "the desktop showed over " << where;
}

TEST_P(RaisedInALoop, AnOverlayUnmappedInALoopShowsNothing) {
    Desktop desktop(GetParam());
    ASSERT_NO_FATAL_FAILURE(desktop.PrepareDesktop());
    ASSERT_NO_FATAL_FAILURE(desktop.StartSaver());
    ASSERT_NO_FATAL_FAILURE(UnmapTheOverlay(desktop, "the saver"));
    ASSERT_NO_FATAL_FAILURE(desktop.BringGuardsPrompt());
    ASSERT_NO_FATAL_FAILURE(UnmapTheOverlay(desktop, "the guard's prompt"));
    EXPECT_TRUE(WaitUntil([&] { return desktop.GuardsPromptShows(); }, 1s));
    ASSERT_NO_FATAL_FAILURE(desktop.ExpectEndBy(Abc));
}

// An unprotected run maps its overlay window again itself; its ground shows meanwhile.
TEST_P(RaisedInALoop, AnOverlayUnmappedInALoopShowsNothingOfTheDesktopBehindAnUnprotectedRun) {
    Desktop desktop(GetParam(), false);
    ASSERT_NO_FATAL_FAILURE(desktop.PrepareDesktop());
    ASSERT_NO_FATAL_FAILURE(desktop.StartSaver());
    ASSERT_NO_FATAL_FAILURE(UnmapTheOverlay(desktop, "an unprotected run"));
    // Once the other client stops, the run's windows are back in view.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<TopLevelWindow> shown =
                desktop.X().ShownWindowsNamed(SaverWindowName);
            return shown.size() >= 2;  // the ground and the saver's window over it
        },
        2s))
        << "the run's windows stay out of view";
    ASSERT_TRUE(desktop.Input().Key("a"));
    EXPECT_TRUE(desktop.Run().Saver().WaitForExit(EndTimeout)) << "a key did not end the run";
}

INSTANTIATE_TEST_SUITE_P(Desktops, RaisedInALoop, ::testing::ValuesIn(EveryWindowManager),
                         [](const auto& testCase) { return Name(testCase.param); });

// ---- Without the Composite extension ----

// The run's windows lie at the root window then, and come back on top when another window
// is mapped over them; a saver started again still shows nothing of the desktop; the second
// screen is covered too. A window raised in a loop can show for moments (told, not judged).
class WithoutComposite : public ::testing::TestWithParam<WindowManagerKind> {};

TEST_P(WithoutComposite, TheRunIsRaisedAgainAsBefore) {
    Desktop desktop(GetParam(), true, EncodedAbc, {SecondScreenSize}, false);
    ASSERT_NO_FATAL_FAILURE(desktop.PrepareDesktop());
    ASSERT_NO_FATAL_FAILURE(desktop.StartSaver());
    const auto guardWindow = desktop.X().FindWindow(GuardWindowName);
    ASSERT_TRUE(guardWindow) << "no window of the guard";
    const std::vector<TopLevelWindow> atRoot = desktop.X().TopLevelWindows();
    EXPECT_TRUE(std::any_of(atRoot.begin(), atRoot.end(), [&](const TopLevelWindow& w) {
        return w.id == guardWindow->id;
    })) << "the guard's window is not a child of the root window";
    EXPECT_EQ(OrangeOnSecondScreen(desktop.X()), 0) << "the second screen shows";
    {
        DesktopClient overlay(desktop.X(), DesktopClient::Role::Overlay);
        ASSERT_TRUE(overlay.WaitUntilReady());
        EXPECT_TRUE(
            WaitUntil([&] { return desktop.X().Capture().Count(RecorderOrange) == 0; }, 100ms, 1ms))
            << "a window mapped on top still shows after 100 ms";
    }
    {
        DesktopClient raiser(desktop.X(), DesktopClient::Role::Raise);
        ASSERT_TRUE(raiser.WaitUntilReady());
        const ShowThrough shown = WatchForOrange(desktop.X(), WatchSpan);
        std::cout << "without the Composite extension, a window raised every "
                  << RaiseIntervalMilliseconds << " ms over the saver: longest time shown "
                  << std::chrono::duration<double, std::milli>(shown.longest).count() << " ms in "
                  << WatchSpan.count() << " s (" << shown.seen << " of " << shown.looks
                  << " looks saw it)\n";
    }
    const pid_t dead = desktop.KillTheSaver();
    ASSERT_NE(dead, 0);
    EXPECT_EQ(WatchForOrange(desktop.X(), 1s).seen, 0)
        << "the desktop showed while the saver was started again";
    ASSERT_TRUE(desktop.NewSaverAfter(dead)) << "no new saver";
    EXPECT_EQ(desktop.Recorder().Received(), "");
    ASSERT_TRUE(desktop.OpenSaversPrompt()) << "no prompt";
    ASSERT_NO_FATAL_FAILURE(desktop.ExpectEndBy({"ctrl+a", "BackSpace", "a", "b", "c"}));
}

INSTANTIATE_TEST_SUITE_P(Desktops, WithoutComposite, ::testing::ValuesIn(EveryWindowManager),
                         [](const auto& testCase) { return Name(testCase.param); });

// ---- Under a compositor ----

// A compositor paints on the overlay window and gives it an empty input shape, so that the
// pointer's input goes through it: the run's windows on it still take the pointer, a click
// opens the prompt and the prompt's Cancel button closes it; an unprotected run still ends on
// a click.
class UnderACompositor : public ::testing::TestWithParam<WindowManagerKind> {};

// The prompt's Cancel button, from the prompt's top left corner (see unlock_test.cpp).
constexpr int CancelX = 320 + 44;
constexpr int CancelY = 18 + 8 + 16;

TEST_P(UnderACompositor, TheRunStillTakesThePointer) {
    Desktop desktop(GetParam());
    ASSERT_NO_FATAL_FAILURE(desktop.PrepareDesktop());
    DesktopClient compositor(desktop.X(), DesktopClient::Role::Compositor,
                             desktop.Run().Scratch().File("compositor.txt"));
    std::this_thread::sleep_for(200ms);
    ASSERT_NO_FATAL_FAILURE(desktop.StartSaver());
    ASSERT_TRUE(desktop.OpenSaversPrompt()) << "a click did not open the prompt";
    const auto prompt = desktop.X().ShownWindowNamed(PromptCaption);
    ASSERT_TRUE(prompt);
    ASSERT_TRUE(
        desktop.Input().MouseMove(prompt->geometry.left + CancelX, prompt->geometry.top + CancelY));
    ASSERT_TRUE(desktop.Input().Click());
    EXPECT_TRUE(WaitUntil([&] { return !desktop.X().ShownWindowNamed(PromptCaption); }, 3s))
        << "Cancel did not close the prompt";
    EXPECT_EQ(desktop.Recorder().Received(), "");
    ASSERT_TRUE(desktop.OpenSaversPrompt()) << "no prompt after Cancel";
    ASSERT_NO_FATAL_FAILURE(desktop.ExpectEndBy(Abc));
}

TEST_P(UnderACompositor, AnUnprotectedRunEndsOnAClick) {
    Desktop desktop(GetParam(), false);
    ASSERT_NO_FATAL_FAILURE(desktop.PrepareDesktop());
    DesktopClient compositor(desktop.X(), DesktopClient::Role::Compositor,
                             desktop.Run().Scratch().File("compositor.txt"));
    std::this_thread::sleep_for(200ms);
    ASSERT_NO_FATAL_FAILURE(desktop.StartSaver());
    ASSERT_TRUE(desktop.Input().Click());
    EXPECT_TRUE(desktop.Run().Saver().WaitForExit(EndTimeout)) << "a click did not end the run";
    EXPECT_EQ(desktop.Recorder().Received(), "");
}

INSTANTIATE_TEST_SUITE_P(Desktops, UnderACompositor, ::testing::ValuesIn(EveryWindowManager),
                         [](const auto& testCase) { return Name(testCase.param); });

// ---- Two X screens ----

class SecondScreen : public ::testing::TestWithParam<WindowManagerKind> {};

// A locked run covers ":N.1" from its start to its end, also while the saver is started
// again; keys and clicks there reach no window of that screen; the password ends the run and
// the screen shows again.
TEST_P(SecondScreen, IsCoveredAndDeafInALockedRun) {
    Desktop desktop(GetParam(), true, EncodedAbc, {SecondScreenSize});
    ASSERT_EQ(desktop.X().XScreens(), 2);
    ASSERT_NO_FATAL_FAILURE(desktop.PrepareDesktop());
    DesktopClient second(desktop.X(), DesktopClient::Role::Record,
                         desktop.Run().Scratch().File("received-on-1.txt"), 1);
    ASSERT_TRUE(second.WaitUntilReady()) << "no window on the second screen";
    ASSERT_GT(OrangeOnSecondScreen(desktop.X()), 0) << "the second screen shows nothing to cover";
    ASSERT_NO_FATAL_FAILURE(desktop.StartSaver());
    EXPECT_EQ(OrangeOnSecondScreen(desktop.X()), 0) << "the second screen shows";
    const ShowThrough watched = WatchForOrange(desktop.X(), 1s, 1);
    EXPECT_EQ(watched.seen, 0) << "the second screen showed";
    ASSERT_TRUE(desktop.Input().Command({"mousemove", "--screen", "1", "100", "100"}));
    desktop.Input().Click();
    desktop.Input().Key("q");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(second.Received(), "") << "input reached the second screen";
    EXPECT_EQ(OrangeOnSecondScreen(desktop.X()), 0);
    // The saver dies and is started again: the guard's window goes on covering.
    const pid_t dead = desktop.KillTheSaver();
    ASSERT_NE(dead, 0);
    EXPECT_EQ(WatchForOrange(desktop.X(), 1500ms, 1).seen, 0)
        << "the second screen showed while the saver was started again";
    ASSERT_TRUE(desktop.NewSaverAfter(dead)) << "no new saver";
    desktop.Input().Key("q");
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(second.Received(), "");
    EXPECT_EQ(desktop.Recorder().Received(), "");
    ASSERT_TRUE(desktop.Input().Command({"mousemove", "--screen", "0", "320", "240"}));
    ASSERT_TRUE(desktop.OpenSaversPrompt()) << "no prompt";
    ASSERT_NO_FATAL_FAILURE(desktop.ExpectEndBy({"ctrl+a", "BackSpace", "a", "b", "c"}));
    EXPECT_TRUE(WaitUntil([&] { return OrangeOnSecondScreen(desktop.X()) > 0; }, 2s))
        << "the second screen stays covered after the run";
}

// Without a guard the saver covers the second screen itself, and takes its cover away at the
// end.
TEST_P(SecondScreen, IsCoveredInAnUnprotectedRun) {
    Desktop desktop(GetParam(), false, EncodedAbc, {SecondScreenSize});
    ASSERT_NO_FATAL_FAILURE(desktop.PrepareDesktop());
    DesktopClient second(desktop.X(), DesktopClient::Role::Record,
                         desktop.Run().Scratch().File("received-on-1.txt"), 1);
    ASSERT_TRUE(second.WaitUntilReady()) << "no window on the second screen";
    ASSERT_NO_FATAL_FAILURE(desktop.StartSaver());
    EXPECT_TRUE(WaitUntil([&] { return OrangeOnSecondScreen(desktop.X()) == 0; }, 2s))
        << "the second screen shows";
    EXPECT_EQ(WatchForOrange(desktop.X(), 1s, 1).seen, 0) << "the second screen showed";
    ASSERT_TRUE(desktop.Input().Key("a"));
    ASSERT_TRUE(desktop.Run().Saver().WaitForExit(EndTimeout)) << "a key did not end the run";
    EXPECT_TRUE(WaitUntil([&] { return OrangeOnSecondScreen(desktop.X()) > 0; }, 2s))
        << "the second screen stays covered after the run";
    EXPECT_EQ(second.Received(), "");
}

INSTANTIATE_TEST_SUITE_P(Desktops, SecondScreen, ::testing::ValuesIn(EveryWindowManager),
                         [](const auto& testCase) { return Name(testCase.param); });

// ---- The guard's prompt after its connection was killed ----

class GuardsPromptReconnected : public ::testing::TestWithParam<WindowManagerKind> {};

TEST_P(GuardsPromptReconnected, IsDrawnAgainAndStillTakesThePassword) {
    Desktop desktop(GetParam());
    ASSERT_NO_FATAL_FAILURE(desktop.PrepareDesktop());
    ASSERT_NO_FATAL_FAILURE(desktop.StartSaver());
    ASSERT_NO_FATAL_FAILURE(desktop.BringGuardsPrompt());
    const auto window = desktop.X().FindWindow(GuardWindowName);
    ASSERT_TRUE(window) << "no window of the guard";
    // The window goes with the connection: its destruction is told to a connection of the
    // test's own. (The new connection may be given the old one's ids again.)
    Display* watch = XOpenDisplay(desktop.X().DisplayName().c_str());
    ASSERT_NE(watch, nullptr);
    XSelectInput(watch, window->id, StructureNotifyMask);
    XSync(watch, False);
    ASSERT_TRUE(RunOnDisplay(desktop.X(), {"xkill", "-id", std::to_string(window->id)}));
    const bool destroyed = WaitUntil(
        [&] {
            while (XPending(watch) > 0) {
                XEvent event;
                XNextEvent(watch, &event);
                if (event.type == DestroyNotify) {
                    return true;
                }
            }
            return false;
        },
        3s);
    XCloseDisplay(watch);
    ASSERT_TRUE(destroyed) << "xkill did not end the guard's connection";
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto again = desktop.X().FindWindow(GuardWindowName);
            return again && again->viewable;
        },
        3s))
        << "the guard's window did not come back";
    EXPECT_TRUE(WaitUntil([&] { return desktop.GuardsPromptShows(); }, 2s))
        << "the guard's prompt is not drawn after the guard connected again";
    // A typed character shows as a mark in the field.
    const ScreenSize size = desktop.X().Size();
    const int markX = size.width / 2 - 160 + 8 + 4;
    const int markY = size.height / 2;
    const auto markShows = [&] {
        return desktop.X().Capture(Box{markX, markY, 1, 1}).At(markX, markY) == Rgb{0, 0, 0};
    };
    EXPECT_FALSE(markShows());
    ASSERT_TRUE(desktop.Input().Key("a"));
    EXPECT_TRUE(WaitUntil(markShows, 2s)) << "no mark for a typed character";
    EXPECT_EQ(desktop.Recorder().Received(), "");
    ASSERT_NO_FATAL_FAILURE(desktop.ExpectEndBy({"b", "c"}));
}

INSTANTIATE_TEST_SUITE_P(Desktops, GuardsPromptReconnected, ::testing::ValuesIn(EveryWindowManager),
                         [](const auto& testCase) { return Name(testCase.param); });

// ---- A dead key in both prompts ----

// The US international layout: the apostrophe key is dead_acute.
void SetDeadKeyLayout(Desktop& desktop) {
    ASSERT_TRUE(RunOnDisplay(desktop.X(), {"setxkbmap", "-layout", "us", "-variant", "intl"}))
        << "setxkbmap failed";
}

const std::vector<std::string> CafeThroughADeadKey{"c", "a", "f", "dead_acute", "e"};

class DeadKey : public ::testing::TestWithParam<WindowManagerKind> {};

TEST_P(DeadKey, TypesThePasswordIntoTheSaversPrompt) {
    Desktop desktop(GetParam(), true, EncodedCafe);
    ASSERT_NO_FATAL_FAILURE(desktop.PrepareDesktop());
    ASSERT_NO_FATAL_FAILURE(SetDeadKeyLayout(desktop));
    ASSERT_NO_FATAL_FAILURE(desktop.StartSaver());
    ASSERT_TRUE(desktop.OpenSaversPrompt()) << "no prompt";
    ASSERT_NO_FATAL_FAILURE(desktop.ExpectEndBy(CafeThroughADeadKey));
    EXPECT_EQ(desktop.Recorder().Received(), "");
}

TEST_P(DeadKey, TypesThePasswordIntoTheGuardsPrompt) {
    Desktop desktop(GetParam(), true, EncodedCafe);
    ASSERT_NO_FATAL_FAILURE(desktop.PrepareDesktop());
    ASSERT_NO_FATAL_FAILURE(SetDeadKeyLayout(desktop));
    ASSERT_NO_FATAL_FAILURE(desktop.StartSaver());
    ASSERT_NO_FATAL_FAILURE(desktop.BringGuardsPrompt());
    ASSERT_NO_FATAL_FAILURE(desktop.ExpectEndBy(CafeThroughADeadKey));
    EXPECT_EQ(desktop.Recorder().Received(), "");
}

// A dead key before a letter makes an accented letter in both prompts: "dead_acute a b c"
// is "ábc", refused by both, where the guard's prompt once read it as "abc".
TEST_P(DeadKey, BeforeALetterMakesNoPlainLetterInEitherPrompt) {
    Desktop desktop(GetParam(), true, EncodedAbc);
    ASSERT_NO_FATAL_FAILURE(desktop.PrepareDesktop());
    ASSERT_NO_FATAL_FAILURE(SetDeadKeyLayout(desktop));
    ASSERT_NO_FATAL_FAILURE(desktop.StartSaver());
    ASSERT_TRUE(desktop.OpenSaversPrompt()) << "no prompt";
    const std::vector<std::string> keys{"key", "--delay", "20", "dead_acute",
                                        "a",   "b",       "c",  "Return"};
    ASSERT_TRUE(desktop.Input().Command(keys));
    EXPECT_FALSE(desktop.Run().Saver().WaitForExit(1500ms)) << "the saver's prompt took \"abc\"";
    ASSERT_NO_FATAL_FAILURE(desktop.BringGuardsPrompt());
    ASSERT_TRUE(desktop.Input().Command(keys));
    EXPECT_FALSE(desktop.Run().Saver().WaitForExit(1500ms)) << "the guard's prompt took \"abc\"";
    // After the refusal's delay the password itself is still taken.
    std::this_thread::sleep_for(1500ms);
    ASSERT_NO_FATAL_FAILURE(desktop.ExpectEndBy(Abc));
}

INSTANTIATE_TEST_SUITE_P(Desktops, DeadKey, ::testing::ValuesIn(EveryWindowManager),
                         [](const auto& testCase) { return Name(testCase.param); });

// ---- One device held by another program ----

using HeldParam = std::tuple<WindowManagerKind, bool, bool>;  // desktop, keyboard, protected

class HeldDevice : public ::testing::TestWithParam<HeldParam> {};

TEST_P(HeldDevice, IsNamedAlone) {
    const auto [kind, keyboard, locked] = GetParam();
    Desktop desktop(kind, locked);
    ASSERT_NO_FATAL_FAILURE(desktop.PrepareDesktop());
    DesktopClient holder(desktop.X(), keyboard ? DesktopClient::Role::HoldKeyboard
                                               : DesktopClient::Role::HoldPointer);
    ASSERT_TRUE(holder.WaitUntilReady()) << "the device is not held";
    desktop.Run().Start();
    const std::string device = keyboard ? "the keyboard" : "the mouse";
    if (locked) {
        const auto status = desktop.Run().Saver().WaitForExit(8s);
        ASSERT_TRUE(status) << "a protected run goes on without " << device;
        EXPECT_TRUE(status->exited && status->code == 2) << Describe(*status);
        const std::string said = desktop.Run().Saver().ErrorOutput();
        EXPECT_NE(said.find("another program holds " + device +
                            ", so the screen cannot be locked; the password-protected run ends"),
                  std::string::npos)
            << said;
        const std::string log = ReadWholeFile(desktop.Run().DefaultLogFile()).value_or("");
        EXPECT_NE(log.find(keyboard ? "Kest's Screen Saver - Keyboard held by another program"
                                    : "Kest's Screen Saver - Mouse held by another program"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Keyboard and mouse"), std::string::npos) << log;
        return;
    }
    ASSERT_TRUE(desktop.Run().WaitUntilShown());
    std::this_thread::sleep_for(6s);
    EXPECT_TRUE(desktop.Run().Saver().Running());
    const std::string said = desktop.Run().Saver().ErrorOutput();
    EXPECT_NE(said.find("another program holds " + device + "; the run goes on without it"),
              std::string::npos)
        << said;
}

INSTANTIATE_TEST_SUITE_P(Desktops, HeldDevice,
                         ::testing::Combine(::testing::ValuesIn(EveryWindowManager),
                                            ::testing::Values(true, false),
                                            ::testing::Values(true, false)),
                         [](const auto& testCase) {
                             return Name(std::get<0>(testCase.param)) +
                                    (std::get<1>(testCase.param) ? "_Keyboard" : "_Pointer") +
                                    (std::get<2>(testCase.param) ? "_Protected" : "_Unprotected");
                         });

}  // namespace
}  // namespace kestsss::e2e
