// Where the moving picture has been, the screen shows again what lies under it: the
// background and the first-run notice.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kestsss::e2e
