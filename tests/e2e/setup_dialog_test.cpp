// The setup dialog of the built program on a real X server: the first run, its message and
// its save, the "Save?" question on the way out, a window-manager close that is refused, the
// frames that survive covering, and a saver run that uses what was saved.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "e2e/harness.h"

namespace kestsss::e2e {
namespace {

constexpr char SetupCaption[] = "Kest's Screen Saver I v1.01";
constexpr char FirstRunTitle[] = "Just in case you want to know";
constexpr char SaveQuestionTitle[] = "Save?";
constexpr Rgb LightGrey{192, 192, 192};
constexpr Rgb DarkGrey{128, 128, 128};
constexpr Rgb White{255, 255, 255};
constexpr int ClientHeight = 400;

std::optional<TopLevelWindow> ShownWindow(SaverRun& run, const std::string& name) {
    for (const TopLevelWindow& window : run.X().TopLevelWindows()) {
        if (window.name == name && window.viewable) {
            return window;
        }
    }
    return std::nullopt;
}

std::optional<TopLevelWindow> WaitForWindow(SaverRun& run, const std::string& name) {
    std::optional<TopLevelWindow> found;
    WaitUntil([&] { return (found = ShownWindow(run, name)).has_value(); }, StartTimeout);
    return found;
}

bool WaitUntilGone(SaverRun& run, const std::string& name) {
    return WaitUntil([&] { return !ShownWindow(run, name); }, StartTimeout);
}

// What a window manager sends for its close button: WM_DELETE_WINDOW of WM_PROTOCOLS.
void RequestClose(SaverRun& run, const TopLevelWindow& window) {
    Display* display = run.X().Connection();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window.id, False, NoEventMask, &event);
    XSync(display, False);
}

// The keyboard to `window` (no window manager gives it) and then `keys`.
bool KeysTo(SaverRun& run, const TopLevelWindow& window, const std::string& keys) {
    XSetInputFocus(run.X().Connection(), window.id, RevertToParent, CurrentTime);
    XSync(run.X().Connection(), False);
    return run.Input().Key(keys);
}

// A click at a place of the dialog's client area, which lies below its menu bar.
bool ClickInDialog(SaverRun& run, const TopLevelWindow& dialog, int x, int y) {
    const int menu = dialog.geometry.height - ClientHeight;
    return run.Input().MouseMove(dialog.geometry.left + x, dialog.geometry.top + menu + y) &&
           run.Input().Click();
}

// Places in the client area (pixels).
constexpr int OkayX = 100, OkayY = 352;
constexpr int CancelX = 300, CancelY = 352;
constexpr int VerticalOptionX = 360 + 136 + 8, VerticalOptionY = 8 + 16 + 12;

// Starts setup on an empty Windows directory and answers the first-run message.
TopLevelWindow OpenAfterFirstRun(SaverRun& run) {
    run.Start({});
    const auto message = WaitForWindow(run, FirstRunTitle);
    EXPECT_TRUE(message) << "no first-run message";
    EXPECT_FALSE(ShownWindow(run, SetupCaption)) << "the dialog showed before the message";
    if (message) {
        EXPECT_TRUE(KeysTo(run, *message, "Return"));
    }
    const auto dialog = WaitForWindow(run, SetupCaption);
    EXPECT_TRUE(dialog) << "no setup dialog";
    return dialog.value_or(TopLevelWindow{});
}

TEST(SetupDialogRun, FirstRunShowsTheMessageThenTheDialogAndOkaySavesTheFirstRunKeys) {
    SaverRun run;
    const TopLevelWindow dialog = OpenAfterFirstRun(run);
    ASSERT_NE(dialog.id, 0u);
    EXPECT_EQ(dialog.geometry.width, 600);
    ASSERT_TRUE(ClickInDialog(run, dialog, OkayX, OkayY));
    const auto status = run.Saver().WaitForExit(StartTimeout);
    ASSERT_TRUE(status) << "still running after Okay";
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    EXPECT_EQ(ReadWholeFile(run.WindowsDir() / "control.ini").value_or(""),
              "[Screen Saver.Kest's]\nPicture=\nSpeed=5\nSensitivity=1\nPWProtected=0\n"
              "Picture2=\nSound=\nMute=False\nMethod=Bounce\nTime4Pic2=1\nColour=0\n"
              "Ignore Mouse=False\nIgnore Keyboard=False\nBackground Music File=No file "
              "selected\nBackground Music=None\nKeep Log=False\n");
}

TEST(SetupDialogRun, CancelAfterAFirstRunAsksAndAWindowManagerCloseAnsweredCancelStays) {
    SaverRun run;
    const TopLevelWindow dialog = OpenAfterFirstRun(run);
    ASSERT_NE(dialog.id, 0u);

    ASSERT_TRUE(ClickInDialog(run, dialog, CancelX, CancelY));
    auto question = WaitForWindow(run, SaveQuestionTitle);
    ASSERT_TRUE(question) << "Cancel after a first run did not ask";
    ASSERT_TRUE(KeysTo(run, *question, "Escape"));
    ASSERT_TRUE(WaitUntilGone(run, SaveQuestionTitle));
    EXPECT_TRUE(ShownWindow(run, SetupCaption));

    RequestClose(run, dialog);
    question = WaitForWindow(run, SaveQuestionTitle);
    ASSERT_TRUE(question) << "the close request did not ask";
    ASSERT_TRUE(KeysTo(run, *question, "Escape"));
    ASSERT_TRUE(WaitUntilGone(run, SaveQuestionTitle));
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(ShownWindow(run, SetupCaption)) << "the refused close closed the dialog";
    EXPECT_TRUE(run.Saver().Running());

    // No: the program ends without saving.
    RequestClose(run, dialog);
    question = WaitForWindow(run, SaveQuestionTitle);
    ASSERT_TRUE(question);
    ASSERT_TRUE(KeysTo(run, *question, "alt+n"));
    const auto status = run.Saver().WaitForExit(StartTimeout);
    ASSERT_TRUE(status) << "still running after No";
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    EXPECT_FALSE(std::filesystem::exists(run.WindowsDir() / "control.ini"));
}

TEST(SetupDialogRun, FramesSurviveCoveringAndASaverRunUsesWhatWasSaved) {
    SaverRun run;
    run.Write({{"Speed", "5"}, {"Method", "Bounce"}, {"Mute", "True"}});
    run.Start({"/c"});
    const auto dialog = WaitForWindow(run, SetupCaption);
    ASSERT_TRUE(dialog);
    const int menu = dialog->geometry.height - ClientHeight;
    // The sunken frame's corner of "Speed of animation" (80, 184 in the client area).
    const int cornerX = dialog->geometry.left + 80 - 1;
    const int cornerY = dialog->geometry.top + menu + 184 - 1;
    ASSERT_TRUE(WaitUntil([&] { return run.X().Capture().At(cornerX, cornerY) == DarkGrey; },
                          StartTimeout));

    // Another window over the dialog, then gone again.
    Display* display = run.X().Connection();
    const Window cover =
        XCreateSimpleWindow(display, DefaultRootWindow(display), dialog->geometry.left,
                            dialog->geometry.top, 600, 300, 0, 0, 0x0000FF);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(display, cover, CWOverrideRedirect, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    ASSERT_TRUE(
        WaitUntil([&] { return run.X().Capture().At(cornerX, cornerY) == Blue; }, StartTimeout));
    XDestroyWindow(display, cover);
    XSync(display, False);
    const Screenshot uncovered = run.WaitForScreen(
        [&](const Screenshot& shot) { return shot.At(cornerX, cornerY) == DarkGrey; },
        StartTimeout);
    EXPECT_EQ(uncovered.At(cornerX, cornerY), DarkGrey);
    // The etched separator between the halves: dark grey with white to its right.
    const int lineX = dialog->geometry.left + 352;
    const int lineY = dialog->geometry.top + menu + 100;
    EXPECT_EQ(uncovered.At(lineX, lineY), DarkGrey);
    EXPECT_EQ(uncovered.At(lineX + 1, lineY), White);
    EXPECT_EQ(uncovered.At(lineX - 1, lineY), LightGrey);

    // "Vertical", then Okay: the saver moves the face up and down only.
    ASSERT_TRUE(ClickInDialog(run, *dialog, VerticalOptionX, VerticalOptionY));
    ASSERT_TRUE(ClickInDialog(run, *dialog, OkayX, OkayY));
    ASSERT_TRUE(run.Saver().WaitForExit(StartTimeout));
    EXPECT_NE(ReadWholeFile(run.WindowsDir() / "control.ini")->find("Method=Vertical"),
              std::string::npos);

    run.Start({"/s"});
    ASSERT_TRUE(run.WaitUntilRunning());
    // Two shots of the same picture, whole: at an edge the second face, whose strokes lie
    // elsewhere in it, may show, and the picture may stand partly off the screen.
    std::optional<Box> first;
    std::optional<Box> later;
    ASSERT_TRUE(WaitUntil(
        [&] {
            later = run.X().Capture().FaceStrokes();
            if (!first || !later || later->width != first->width ||
                later->height != first->height) {
                first = later;
                return false;
            }
            return later->top != first->top;
        },
        StartTimeout));
    EXPECT_EQ(later->left, first->left) << "the face moved sideways";
}

}  // namespace
}  // namespace kestsss::e2e
