// Where the moving picture has been, the screen shows again what lies under it: the
// background and the first-run notice.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "e2e/harness.h"

namespace kestsss::e2e {
namespace {

constexpr Rgb PictureColour{30, 140, 60};
// The first-run notice's box.
constexpr Box Notice{8, 8, 353, 41};

int RedTextPixels(const Screenshot& shot) {
    int red = 0;
    for (int y = Notice.top; y < Notice.top + Notice.height; ++y) {
        for (int x = Notice.left; x < Notice.left + Notice.width; ++x) {
            const Rgb c = shot.At(x, y);
            red += c.r > 128 && c.g < 64 && c.b < 64 ? 1 : 0;
        }
    }
    return red;
}

TEST(SaverBackdrop, ThePictureLeavesNoTrailOverTheNotice) {
    SaverRun run;
    // A picture as tall as the screen comes back from the right edge at the top, so that
    // moving left it passes over the notice on every turn.
    const std::filesystem::path picture = run.Scratch().File("tall.bmp");
    WriteBitmap(picture, 40, 480, [](int, int) { return PictureColour; });
    run.Write({{"Picture", picture.string()}, {"Method", "Horizontal"}, {"Colour", "255"}});
    run.Start();
    ASSERT_TRUE(run.WaitUntilShown());
    const auto pictureFarRight = [](const Screenshot& shot) {
        return shot.Count(PictureColour, Box{400, 0, 240, 480}) > 1000 &&
               shot.Count(PictureColour, Box{0, 0, 400, 480}) == 0;
    };
    const auto pictureOverNotice = [](const Screenshot& shot) {
        return shot.Count(PictureColour, Notice) > 0;
    };

    // The notice as it shows with the picture away from it (the picture may start over it).
    const Screenshot before = run.WaitForScreen(pictureFarRight, 10s);
    ASSERT_TRUE(pictureFarRight(before));
    const int noticeText = RedTextPixels(before);
    ASSERT_GT(noticeText, 100);

    ASSERT_TRUE(pictureOverNotice(run.WaitForScreen(pictureOverNotice, 10s)));
    const Screenshot after = run.WaitForScreen(pictureFarRight, 10s);
    ASSERT_TRUE(pictureFarRight(after));
    EXPECT_EQ(RedTextPixels(after), noticeText);
    // "Colour" 255 is red: outside the picture and the notice every pixel is red again.
    EXPECT_EQ(after.Count(Red, Box{0, 60, 400, 420}), 400 * 420);
    ASSERT_TRUE(run.EndBy(SIGTERM));
}

// Whatever the step, every place the picture leaves is the background colour again, and the
// picture is nowhere but where it stands: small steps and large ones, beyond what one copy of
// the picture in a border of the background covers, and at the edges, where the second
// picture, of another size, takes the first one's place for a moment.
//
// A turn leaves the picture where the step put it, up to a step beyond the edge, and a step
// larger than the picture can put it wholly off the screen there. On a 640-pixel-wide screen a
// step of 64 turns at the right edge only at 640, and from some starts the picture then runs
// from corner to corner with every turn off the screen. The picture starts at the left edge,
// so it turns at the right one at the first multiple of its step that is at least the width
// less its own, 626 here: 629 for 37, 640 for 64 and 630 for 90, all still on this screen.
constexpr ScreenSize TrailScreen{666, 592};

class SaverTrail : public ::testing::TestWithParam<int> {};

TEST_P(SaverTrail, EveryStepLeavesTheBackgroundBehind) {
    constexpr int Side = 40;
    constexpr Rgb SecondColour{230, 200, 20};
    constexpr int SecondWidth = 24;
    constexpr int SecondHeight = 56;
    SaverRun run(TrailScreen);
    const std::filesystem::path picture = run.Scratch().File("square.bmp");
    WriteBitmap(picture, Side, Side, [](int, int) { return PictureColour; });
    const std::filesystem::path second = run.Scratch().File("second.bmp");
    WriteBitmap(second, SecondWidth, SecondHeight, [&](int, int) { return SecondColour; });
    run.Write({{"Picture", picture.string()},
               {"Picture2", second.string()},
               {"Method", "Bounce"},
               {"Speed", std::to_string(GetParam())},
               {"Mute", "True"},
               {"Time4Pic2", "0.4"},
               {"Colour", "255"}});
    run.Start();
    ASSERT_TRUE(run.WaitUntilShown());
    const auto pictureShown = [](const Screenshot& shot) { return shot.Count(PictureColour) > 0; };
    ASSERT_TRUE(pictureShown(run.WaitForScreen(pictureShown, 10s)));

    // Shots until two have caught the second picture at an edge, each checked.
    int secondPictureShots = 0;
    for (int shotNumber = 0; shotNumber < 60 && secondPictureShots < 2; ++shotNumber) {
        const Screenshot shot = run.WaitForScreen([](const Screenshot&) { return true; }, 1s);
        const Box& screen = shot.Area();
        const int first = shot.Count(PictureColour);
        const int secondShown = shot.Count(SecondColour);
        secondPictureShots += secondShown > 0 ? 1 : 0;
        EXPECT_LE(first, Side * Side) << "a trail of the picture, shot " << shotNumber;
        EXPECT_TRUE(first == 0 || secondShown == 0)
            << "both pictures on the screen at once, shot " << shotNumber;
        EXPECT_EQ(shot.Count(Red) + first + secondShown, screen.width * screen.height)
            << "pixels of neither the background nor a picture, shot " << shotNumber;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(secondPictureShots, 2) << "the picture never reached an edge";
    ASSERT_TRUE(run.EndBy(SIGTERM));
}

INSTANTIATE_TEST_SUITE_P(Steps, SaverTrail, ::testing::Values(1, 5, 37, 64, 90),
                         [](const auto& step) { return "Step" + std::to_string(step.param); });

}  // namespace
}  // namespace kestsss::e2e
