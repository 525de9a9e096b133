// A saver run from its start to its end by a signal: the window over the whole screen, the
// pointer and the desktop's own screen saver taken and given back, the face on the move.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>

#include "e2e/harness.h"

#include <X11/Xlib.h>

namespace kestsss::e2e {
namespace {

// Where the first-run notice's red text stands.
constexpr Box FirstRunNoticeArea{8, 8, 353, 41};
constexpr int DesktopTimeout = ShortDesktopTimeout;

// During the run the X server's own screen saver stays off however long the idle, with the
// desktop's timeout left as it is.
void ExpectDesktopSaverHeldOff(SaverRun& run) {
    EXPECT_FALSE(DesktopSaverComesOn(run.X(), IdlePastTimeout))
        << "the X server's screen saver came on during the run";
    EXPECT_EQ(run.X().ScreenSaverTimeout(), DesktopTimeout);
}

// After the run the desktop's timeout is as before and its screen saver comes on again.
void ExpectDesktopSaverBack(SaverRun& run) {
    EXPECT_EQ(run.X().ScreenSaverTimeout(), DesktopTimeout);
    EXPECT_TRUE(DesktopSaverComesOn(run.X(), IdlePastTimeout))
        << "the X server's screen saver stays off after the run";
}

// Red pixels of the notice's area, less those of the face (its brows and tongue are red).
int RedTextPixels(const Screenshot& shot) {
    const std::optional<Box> strokes = shot.FaceStrokes();
    const Box face = strokes ? PossiblePictureBox(*strokes, FaceWidth, FaceHeight) : Box{};
    int count = 0;
    for (int y = FirstRunNoticeArea.top; y < FirstRunNoticeArea.Bottom(); ++y) {
        for (int x = FirstRunNoticeArea.left; x < FirstRunNoticeArea.Right(); ++x) {
            if (face.Contains(x, y)) {
                continue;
            }
            const Rgb pixel = shot.At(x, y);
            // Smoothed glyph edges blend red into the black ground.
            count += pixel.r > 128 && pixel.g < 64 && pixel.b < 64 ? 1 : 0;
        }
    }
    return count;
}

class SaverRunOnScreen : public ::testing::TestWithParam<ScreenSize> {};

TEST_P(SaverRunOnScreen, TakesTheWholeScreenAndGivesTheDesktopBack) {
    SaverRun run(GetParam());
    run.X().SetScreenSaverTimeout(DesktopTimeout);
    run.Start();
    ASSERT_TRUE(run.WaitUntilShown()) << "no full-screen saver window";

    EXPECT_TRUE(WaitUntil([&] { return run.X().PointerBlank(); }, 3s)) << "pointer not hidden";
    ExpectDesktopSaverHeldOff(run);
    // The window grabs the keyboard and the pointer once it is mapped; this client's own
    // attempts are refused from then on.
    EXPECT_TRUE(WaitUntil(
        [&] { return run.X().KeyboardGrabbedElsewhere() && run.X().PointerGrabbedElsewhere(); },
        3s));

    const Screenshot shot = run.WaitForScreen(
        [](const Screenshot& s) { return RedTextPixels(s) > 0 && s.ShowsAllFaceColours(); }, 5s);
    EXPECT_GT(RedTextPixels(shot), 100) << "no first-run notice at (8, 8)";
    EXPECT_TRUE(shot.ShowsAllFaceColours()) << "the built-in face is not on the screen";
    EXPECT_TRUE(FaceSeenMoving(run, 300ms, 3s)) << "the face does not move";

    const auto status = run.EndBy(SIGTERM);
    ASSERT_TRUE(status) << "still running " << EndTimeout.count() << " s after SIGTERM";
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    ExpectDesktopSaverBack(run);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SaverRunOnScreen,
                         ::testing::Values(ScreenSize{640, 480}, ScreenSize{1024, 768}),
                         [](const auto& testCase) {
                             return std::to_string(testCase.param.width) + "x" +
                                    std::to_string(testCase.param.height);
                         });

// Another client (a window manager's menu, the locker that starts the saver) may hold the
// pointer when the run starts: the saver takes it once that client lets it go.
TEST(SaverRunGrab, TakesThePointerOnceAnotherClientLetsItGo) {
    SaverRun run;
    std::unique_ptr<Display, int (*)(Display*)> other(XOpenDisplay(run.X().DisplayName().c_str()),
                                                      XCloseDisplay);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(XGrabPointer(other.get(), DefaultRootWindow(other.get()), False, 0, GrabModeAsync,
                           GrabModeAsync, None, None, CurrentTime),
              GrabSuccess);
    XSync(other.get(), False);
    run.Start();
    ASSERT_TRUE(run.WaitUntilRunning());
    ASSERT_TRUE(WaitUntil([&] { return run.X().KeyboardGrabbedElsewhere(); }, 3s));

    XUngrabPointer(other.get(), CurrentTime);
    XSync(other.get(), False);
    EXPECT_TRUE(WaitUntil([&] { return run.X().PointerGrabbedElsewhere(); }, 3s))
        << "the pointer stays free";
    ASSERT_TRUE(run.EndBy(SIGTERM));
}

class SaverRunEndedBySignal : public ::testing::TestWithParam<int> {};

TEST_P(SaverRunEndedBySignal, EndsLikeInputWould) {
    SaverRun run;
    run.X().SetScreenSaverTimeout(DesktopTimeout);
    run.Write({{"Speed", "5"}, {"Keep Log", "True"}});
    run.Start();
    ASSERT_TRUE(run.WaitUntilRunning());
    ExpectDesktopSaverHeldOff(run);

    const auto status = run.EndBy(GetParam());
    ASSERT_TRUE(status) << "still running after " << strsignal(GetParam());
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    ExpectDesktopSaverBack(run);
    EXPECT_NE(ReadWholeFile(run.DefaultLogFile()).value_or("").find("Exit Kest's Screen Saver"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, SaverRunEndedBySignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& testCase) {
                             return std::string(sigabbrev_np(testCase.param));
                         });

// A session may end the saver the moment it has started it: from the moment its window is
// up (the desktop's screen saver is held off before), a signal must still give it back.
class SaverRunSignalledAtStart : public ::testing::TestWithParam<int> {};

TEST_P(SaverRunSignalledAtStart, GivesTheDesktopBackAnyway) {
    SaverRun run;
    run.X().SetScreenSaverTimeout(DesktopTimeout);
    run.Start();
    ASSERT_TRUE(WaitUntil([&] { return run.SaverWindow().has_value(); }, StartTimeout, 1ms));

    const auto status = run.EndBy(GetParam());
    ASSERT_TRUE(status) << "still running " << EndTimeout.count() << " s after "
                        << strsignal(GetParam());
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    ExpectDesktopSaverBack(run);
}

INSTANTIATE_TEST_SUITE_P(Signals, SaverRunSignalledAtStart,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const auto& testCase) {
                             return std::string(sigabbrev_np(testCase.param));
                         });

// The user's "xset s off" stays as it is: the run changes no timeout.
TEST(SaverRunDesktopSaver, StaysOffAfterTheRunWhenItWasOff) {
    SaverRun run;
    run.X().SetScreenSaverTimeout(0);
    run.Start();
    ASSERT_TRUE(run.WaitUntilRunning());
    const auto status = run.EndBy(SIGTERM);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    EXPECT_EQ(run.X().ScreenSaverTimeout(), 0) << "the timeout was changed";
}

TEST(SaverRunFirstRunNotice, IsHiddenOnceASpeedIsSaved) {
    SaverRun run;
    run.Write({{"Speed", "0"}});
    run.Start();
    ASSERT_TRUE(run.WaitUntilShown());
    // The face appears once the window has been painted; the notice would be painted with it.
    const Screenshot shot =
        run.WaitForScreen([](const Screenshot& s) { return s.ShowsAllFaceColours(); }, 5s);
    ASSERT_TRUE(shot.ShowsAllFaceColours());
    EXPECT_EQ(RedTextPixels(shot), 0);
    // "0" still moves at the default speed.
    EXPECT_TRUE(FaceSeenMoving(run, 300ms, 3s));
}

// A display number at which no X server listens on this machine.
std::string UnansweredDisplay() {
    for (int number = 999;; ++number) {
        const std::string n = std::to_string(number);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + n) &&
            !std::filesystem::exists("/tmp/.X" + n + "-lock")) {
            return ":" + n;
        }
    }
}

// No DISPLAY at all, or one at which no server answers.
class SaverRunWithoutDisplay : public ::testing::TestWithParam<bool> {};

TEST_P(SaverRunWithoutDisplay, SaysSoInOneLineAndFails) {
    SaverRun run;
    const std::optional<std::string> display =
        GetParam() ? std::optional(UnansweredDisplay()) : std::nullopt;
    SaverProcess& saver = run.StartWithDisplay({"/s"}, display);
    const auto status = saver.WaitForExit(5s);
    ASSERT_TRUE(status) << "still running without a display";
    EXPECT_TRUE(status->exited && status->code == 1) << Describe(*status);
    const std::string errors = saver.ErrorOutput();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_TRUE(errors.starts_with("kestsss: ") && errors.back() == '\n') << errors;
}

INSTANTIATE_TEST_SUITE_P(Displays, SaverRunWithoutDisplay, ::testing::Values(false, true),
                         [](const auto& testCase) {
                             return testCase.param ? "NobodyAnswers" : "NotSet";
                         });

// Arguments outside the switch table: nothing opens, nothing is logged, the desktop's screen
// saver is left alone.
class SaverRunUnknownSwitch : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(SaverRunUnknownSwitch, OpensNothingAndEndsAtOnce) {
    SaverRun run;
    run.X().SetScreenSaverTimeout(DesktopTimeout);
    run.Write({{"Keep Log", "True"}});
    run.X().WatchNewWindows();
    SaverProcess& saver = run.Start(GetParam());
    const auto status = saver.WaitForExit(2s);
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    EXPECT_EQ(run.X().NewWindowsSinceWatch(), 0) << "a window was created";
    EXPECT_FALSE(std::filesystem::exists(run.DefaultLogFile()));
    EXPECT_EQ(run.X().ScreenSaverTimeout(), DesktopTimeout);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, SaverRunUnknownSwitch,
    ::testing::Values(std::vector<std::string>{"/x"}, std::vector<std::string>{"/s", "extra"},
                      std::vector<std::string>{"/s extra"}, std::vector<std::string>{"/c", "/s"},
                      std::vector<std::string>{"/ s"}, std::vector<std::string>{"--s"}),
    [](const auto& testCase) {
        std::string name;
        for (const std::string& argument : testCase.param) {
            for (const char c : argument) {
                name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            }
            name += "_";
        }
        return name + std::to_string(testCase.index);
    });

}  // namespace
}  // namespace kestsss::e2e
