// The setup dialog of the built program on a real X server: the first run, its message and
// its save, the "Save?" question on the way out, a window-manager close that is refused, the
// frames that survive covering, and a saver run that uses what was saved.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "e2e/setup_run.h"

namespace kestsss::e2e {
namespace {

constexpr char FirstRunTitle[] = "Just in case you want to know";
constexpr char SaveQuestionTitle[] = "Save?";
constexpr Rgb LightGrey{192, 192, 192};
constexpr Rgb DarkGrey{128, 128, 128};
constexpr Rgb White{255, 255, 255};
constexpr Point VerticalOption{360 + 136 + 8, 8 + 16 + 12};

class SetupDialogRun : public SetupRunTest {
  protected:
    // Starts setup on an empty Windows directory and answers the first-run message.
    void OpenAfterFirstRun() {
        StartSetup({});
        const auto message = WaitForWindow(FirstRunTitle);
        ASSERT_TRUE(message) << "no first-run message";
        EXPECT_FALSE(Shown(SetupCaption)) << "the dialog showed before the message";
        ASSERT_TRUE(KeysTo(*message, "Return"));
        ASSERT_NO_FATAL_FAILURE(WaitForSetup());
    }
};

TEST_F(SetupDialogRun, FirstRunShowsTheMessageThenTheDialogAndOkaySavesTheFirstRunKeys) {
    ASSERT_NO_FATAL_FAILURE(OpenAfterFirstRun());
    EXPECT_EQ(Dialog().geometry.width, 600);
    ASSERT_TRUE(ClickInSetup(place::Okay));
    ASSERT_NO_FATAL_FAILURE(ExpectProgramEnded());
    EXPECT_EQ(ReadWholeFile(run_.WindowsDir() / "control.ini").value_or(""),
              "[Screen Saver.Kest's]\nPicture=\nSpeed=5\nSensitivity=1\nPWProtected=0\n"
              "Picture2=\nSound=\nMute=False\nMethod=Bounce\nTime4Pic2=1\nColour=0\n"
              "Ignore Mouse=False\nIgnore Keyboard=False\nBackground Music File=No file "
              "selected\nBackground Music=None\nKeep Log=False\n");
}

TEST_F(SetupDialogRun, CancelAfterAFirstRunAsksAndAWindowManagerCloseAnsweredCancelStays) {
    ASSERT_NO_FATAL_FAILURE(OpenAfterFirstRun());

    ASSERT_TRUE(ClickInSetup(place::Cancel));
    auto question = WaitForWindow(SaveQuestionTitle);
    ASSERT_TRUE(question) << "Cancel after a first run did not ask";
    ASSERT_TRUE(KeysTo(*question, "Escape"));
    ASSERT_TRUE(WaitUntilGone(SaveQuestionTitle));
    EXPECT_TRUE(Shown(SetupCaption));

    RequestClose(Dialog());
    question = WaitForWindow(SaveQuestionTitle);
    ASSERT_TRUE(question) << "the close request did not ask";
    ASSERT_TRUE(KeysTo(*question, "Escape"));
    ASSERT_TRUE(WaitUntilGone(SaveQuestionTitle));
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(Shown(SetupCaption)) << "the refused close closed the dialog";
    EXPECT_TRUE(run_.Saver().Running());

    // No: the program ends without saving.
    RequestClose(Dialog());
    question = WaitForWindow(SaveQuestionTitle);
    ASSERT_TRUE(question);
    ASSERT_TRUE(KeysTo(*question, "alt+n"));
    ASSERT_NO_FATAL_FAILURE(ExpectProgramEnded());
    EXPECT_FALSE(std::filesystem::exists(run_.WindowsDir() / "control.ini"));
}

TEST_F(SetupDialogRun, FramesSurviveCoveringAndASaverRunUsesWhatWasSaved) {
    ASSERT_NO_FATAL_FAILURE(OpenSetup({{"Speed", "5"}, {"Method", "Bounce"}, {"Mute", "True"}}));
    const Box& frame = Dialog().geometry;
    const int menu = frame.height - SetupClientHeight;
    // The sunken frame's corner of "Speed of animation" (80, 184 in the client area).
    const int cornerX = frame.left + 80 - 1;
    const int cornerY = frame.top + menu + 184 - 1;
    ASSERT_TRUE(WaitUntil([&] { return run_.X().Capture().At(cornerX, cornerY) == DarkGrey; },
                          StartTimeout));

    // Another window over the dialog, then gone again.
    Display* display = run_.X().Connection();
    const Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), frame.left,
                                             frame.top, 600, 300, 0, 0, 0x0000FF);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(display, cover, CWOverrideRedirect, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    ASSERT_TRUE(
        WaitUntil([&] { return run_.X().Capture().At(cornerX, cornerY) == Blue; }, StartTimeout));
    XDestroyWindow(display, cover);
    XSync(display, False);
    const Screenshot uncovered = run_.WaitForScreen(
        [&](const Screenshot& shot) { return shot.At(cornerX, cornerY) == DarkGrey; },
        StartTimeout);
    EXPECT_EQ(uncovered.At(cornerX, cornerY), DarkGrey);
    // The etched separator between the halves: dark grey with white to its right.
    const int lineX = frame.left + 352;
    const int lineY = frame.top + menu + 100;
    EXPECT_EQ(uncovered.At(lineX, lineY), DarkGrey);
    EXPECT_EQ(uncovered.At(lineX + 1, lineY), White);
    EXPECT_EQ(uncovered.At(lineX - 1, lineY), LightGrey);

    // "Vertical", then Okay: the saver moves the face up and down only.
    ASSERT_TRUE(ClickInSetup(VerticalOption));
    ASSERT_TRUE(ClickInSetup(place::Okay));
    ASSERT_NO_FATAL_FAILURE(ExpectProgramEnded());
    EXPECT_NE(ReadWholeFile(run_.WindowsDir() / "control.ini")->find("Method=Vertical"),
              std::string::npos);

    run_.Start({"/s"});
    ASSERT_TRUE(run_.WaitUntilRunning());
    // Two shots of the same picture, whole: at an edge the second face, whose strokes lie
    // elsewhere in it, may show, and the picture may stand partly off the screen.
    std::optional<Box> first;
    std::optional<Box> later;
    ASSERT_TRUE(WaitUntil(
        [&] {
            later = run_.X().Capture().FaceStrokes();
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
