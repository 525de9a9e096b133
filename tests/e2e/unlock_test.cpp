// Ending a saver run from outside, as a user does: a click, a key or a movement of the mouse
// ends an unprotected run; a protected one asks for the desktop's password in a prompt that
// refuses a wrong one, ends the run on the right one and gives the saver back on Cancel, on a
// window manager's close request and when its minute runs out.
#include <gtest/gtest.h>
#include <signal.h>

#include <X11/Xlib.h>

#include "e2e/harness.h"

namespace kestsss::e2e {
namespace {

constexpr char PromptCaption[] = "Okay, buddy, what's the magic word?  (You have 1 min.)";
constexpr char InvalidPasswordCaption[] = "Invalid Password!!!";
constexpr int DesktopTimeout = 300;
// The prompt: its own title bar over its inner area, and its Cancel button within it.
constexpr int PromptWidth = 418;
constexpr int CaptionBarHeight = 18;
constexpr int PromptHeight = CaptionBarHeight + 47;
constexpr Box CancelButtonPlace{320, CaptionBarHeight + 8, 89, 33};
// A wrong password makes the prompt deaf for a second.
constexpr auto FirstRefusalDelay = 1s;

const std::string StartEntry = "Start Kest's Screen Saver";
const std::string ExitEntry = "Exit Kest's Screen Saver";

// Settings under which the picture's edge events wait silently instead of blocking the
// program while a sound plays.
Settings QuietRun(const std::string& protection) {
    return {{"Speed", "5"},
            {"Keep Log", "True"},
            {"Mute", "True"},
            {"Time4Pic2", "0.1"},
            {"PWProtected", protection}};
}

// A protected run whose desktop password is "abc".
void WriteProtectedRun(SaverRun& run) {
    run.Write(QuietRun("1"));
    run.WriteStoredPassword(EncodedAbc);
}

// The messages of the log's entries, "MM-DD-YYYY - hh:mm:ss - message".
std::vector<std::string> LogMessages(const SaverRun& run) {
    const std::string text = ReadWholeFile(run.DefaultLogFile()).value_or("");
    std::vector<std::string> messages;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = text.substr(start, end - start);
        if (!line.empty()) {
            messages.push_back(line.substr(line.find(" - ", line.find(" - ") + 3) + 3));
        }
    }
    return messages;
}

std::optional<TopLevelWindow> ShownWindow(SaverRun& run, const std::string& name) {
    return run.X().ShownWindowNamed(name);
}

std::optional<TopLevelWindow> WaitForWindow(SaverRun& run, const std::string& name,
                                            std::chrono::milliseconds timeout = 3s) {
    std::optional<TopLevelWindow> window;
    WaitUntil([&] { return (window = ShownWindow(run, name)).has_value(); }, timeout);
    return window;
}

bool WaitUntilGone(SaverRun& run, const std::string& name, std::chrono::milliseconds timeout = 3s) {
    return WaitUntil([&] { return !ShownWindow(run, name); }, timeout);
}

bool WaitUntilGrabbed(SaverRun& run) {
    return WaitUntil(
        [&] { return run.X().KeyboardGrabbedElsewhere() && run.X().PointerGrabbedElsewhere(); },
        3s);
}

// Starts the run and waits until it has the keyboard and the pointer.
void StartAndWait(SaverRun& run) {
    run.X().SetScreenSaverTimeout(DesktopTimeout);
    run.Start();
    ASSERT_TRUE(run.WaitUntilRunning());
    ASSERT_TRUE(WaitUntilGrabbed(run));
    ASSERT_TRUE(WaitUntil([&] { return run.X().PointerBlank(); }, 3s));
}

// Clicks the saver and waits for the prompt; the run's one grab of the keyboard and pointer
// stays held all the while.
std::optional<TopLevelWindow> OpenPrompt(SaverRun& run) {
    run.Input().Click();
    std::optional<TopLevelWindow> prompt = WaitForWindow(run, PromptCaption);
    if (prompt && !WaitUntilGrabbed(run)) {
        ADD_FAILURE() << "the prompt does not take the keyboard and pointer";
        return std::nullopt;
    }
    return prompt;
}

// The run goes on behind a prompt closed by `close`: the saver window is shown, the pointer
// hidden and the keyboard and pointer held again.
void ExpectTheSaverBack(SaverRun& run, const std::string& close) {
    SCOPED_TRACE("after the prompt closed by " + close);
    EXPECT_TRUE(run.Saver().Running());
    EXPECT_TRUE(run.SaverWindow().has_value());
    EXPECT_TRUE(WaitUntil([&] { return run.X().PointerBlank(); }, 3s)) << "pointer shown";
    EXPECT_TRUE(WaitUntilGrabbed(run));
}

// The end of a run gives the desktop back.
void ExpectTheDesktopBack(SaverRun& run) {
    const auto status = run.Saver().WaitForExit(EndTimeout);
    ASSERT_TRUE(status) << "the run goes on";
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    EXPECT_EQ(run.X().ScreenSaverTimeout(), DesktopTimeout);
    EXPECT_FALSE(run.X().PointerBlank());
    EXPECT_FALSE(run.X().PointerGrabbedElsewhere());
    EXPECT_FALSE(run.X().KeyboardGrabbedElsewhere());
}

enum class EndingInput { Click, Key, Movement };

std::string InputName(EndingInput input) {
    switch (input) {
        case EndingInput::Click:
            return "Click";
        case EndingInput::Key:
            return "Key";
        case EndingInput::Movement:
            return "Movement";
    }
    return "";
}

void PrintTo(EndingInput input, std::ostream* out) {
    *out << InputName(input);
}

class UnprotectedRun : public ::testing::TestWithParam<EndingInput> {};

TEST_P(UnprotectedRun, EndsOnInput) {
    SaverRun run;
    Settings settings = QuietRun("0");
    settings.push_back({"Sensitivity", "20"});
    run.Write(settings);
    ASSERT_NO_FATAL_FAILURE(StartAndWait(run));
    switch (GetParam()) {
        case EndingInput::Click:
            ASSERT_TRUE(run.Input().Click());
            break;
        case EndingInput::Key:
            ASSERT_TRUE(run.Input().Key("a"));
            break;
        case EndingInput::Movement:
            // The first movement is only measured from; one within 20 pixels of it does
            // not count.
            ASSERT_TRUE(run.Input().MouseMove(400, 300));
            ASSERT_TRUE(run.Input().MouseMove(415, 310));
            std::this_thread::sleep_for(500ms);
            ASSERT_TRUE(run.Saver().Running()) << "ended by a movement within the sensitivity";
            // Then back and forth between points 60 pixels apart: any event after the one
            // that measures from is beyond it. (Qt merges movement events that queue up
            // while the program is busy, so a single pair may arrive as one.)
            for (int turn = 0; turn < 10 && run.Saver().Running(); ++turn) {
                ASSERT_TRUE(run.Input().MouseMove(200, 200));
                ASSERT_TRUE(run.Input().MouseMove(260, 200));
                std::this_thread::sleep_for(100ms);
            }
            break;
    }
    ExpectTheDesktopBack(run);
    EXPECT_EQ(LogMessages(run), (std::vector{StartEntry, ExitEntry}));
}

INSTANTIATE_TEST_SUITE_P(Inputs, UnprotectedRun,
                         ::testing::Values(EndingInput::Click, EndingInput::Key,
                                           EndingInput::Movement),
                         [](const auto& testCase) { return InputName(testCase.param); });

TEST(ProtectedRun, RefusesAWrongPasswordAndEndsOnTheRightOneInAnotherCase) {
    SaverRun run;
    WriteProtectedRun(run);
    ASSERT_NO_FATAL_FAILURE(StartAndWait(run));

    const std::optional<TopLevelWindow> prompt = OpenPrompt(run);
    ASSERT_TRUE(prompt) << "no prompt";
    // Centred, with the pointer shown over it.
    const ScreenSize screen = run.X().Size();
    EXPECT_EQ(prompt->geometry,
              (Box{(screen.width - PromptWidth + 1) / 2, (screen.height - PromptHeight + 1) / 2,
                   PromptWidth, PromptHeight}));
    EXPECT_TRUE(WaitUntil([&] { return !run.X().PointerBlank(); }, 3s)) << "pointer hidden";

    ASSERT_TRUE(run.Input().Type("abd"));
    ASSERT_TRUE(run.Input().Key("Return"));
    ASSERT_TRUE(WaitForWindow(run, InvalidPasswordCaption)) << "the wrong password not refused";
    EXPECT_TRUE(run.Saver().Running());
    std::this_thread::sleep_for(FirstRefusalDelay + 200ms);

    ASSERT_TRUE(run.Input().Type("aBC"));
    ASSERT_TRUE(run.Input().Key("Return"));
    ExpectTheDesktopBack(run);
    EXPECT_EQ(LogMessages(run),
              (std::vector<std::string>{StartEntry, "Invalid Password Entered", ExitEntry}));
}

TEST(ProtectedRun, StaysLockedWhenThePromptClosesWithoutThePassword) {
    SaverRun run;
    WriteProtectedRun(run);
    ASSERT_NO_FATAL_FAILURE(StartAndWait(run));

    // Key combinations that would leave a desktop reach the prompt and do nothing there.
    std::optional<TopLevelWindow> prompt = OpenPrompt(run);
    ASSERT_TRUE(prompt) << "no prompt";
    for (const char* keys : {"alt+F4", "ctrl+alt+Delete", "alt+Tab"}) {
        ASSERT_TRUE(run.Input().Key(keys));
    }
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(ShownWindow(run, PromptCaption)) << "gone after the key combinations";
    EXPECT_TRUE(run.Saver().Running());

    // There is no window manager under Xvfb: the test sends its close request itself.
    run.X().SendCloseRequest(prompt->id);
    ASSERT_TRUE(WaitUntilGone(run, PromptCaption)) << "the close request was refused";
    ExpectTheSaverBack(run, "the window manager's close request");

    prompt = OpenPrompt(run);
    ASSERT_TRUE(prompt) << "no prompt after the close request";
    ASSERT_TRUE(run.Input().MouseMove(prompt->geometry.left + CancelButtonPlace.left + 44,
                                      prompt->geometry.top + CancelButtonPlace.top + 16));
    ASSERT_TRUE(run.Input().Click());
    ASSERT_TRUE(WaitUntilGone(run, PromptCaption)) << "Cancel did not close the prompt";
    ExpectTheSaverBack(run, "Cancel");

    ASSERT_TRUE(OpenPrompt(run)) << "no prompt after Cancel";
    ASSERT_TRUE(run.Input().Key("Escape"));
    ASSERT_TRUE(WaitUntilGone(run, PromptCaption)) << "Esc did not close the prompt";
    ExpectTheSaverBack(run, "Esc");

    EXPECT_EQ(LogMessages(run), (std::vector{StartEntry}));
}

// Waits out the prompt's real minute (the ctest timeout of this suite is longer); labelled
// slow.
TEST(UnlockPromptTimeLimit, ThePromptGoesAfterAMinuteAndTheRunGoesOn) {
    SaverRun run;
    WriteProtectedRun(run);
    ASSERT_NO_FATAL_FAILURE(StartAndWait(run));
    ASSERT_TRUE(OpenPrompt(run)) << "no prompt";
    const auto opened = std::chrono::steady_clock::now();

    ASSERT_TRUE(WaitUntilGone(run, PromptCaption, 70s)) << "still there after 70 s";
    const auto shown = std::chrono::steady_clock::now() - opened;
    EXPECT_GT(shown, 58s);
    ExpectTheSaverBack(run, "its time limit");
    EXPECT_EQ(LogMessages(run),
              (std::vector<std::string>{StartEntry, "Kest's Screen Saver - Password timeout"}));

    // A click opens a fresh prompt with its own caption and minute.
    ASSERT_TRUE(OpenPrompt(run)) << "no second prompt";
    ASSERT_TRUE(run.EndBy(SIGTERM));
}

}  // namespace
}  // namespace kestsss::e2e
