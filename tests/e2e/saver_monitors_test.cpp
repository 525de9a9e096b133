// A run on a screen that RandR splits into two monitors: the background covers both, the
// face moves on the primary one only.
#include <gtest/gtest.h>

#include "e2e/bitmap_file.h"
#include "e2e/harness.h"

namespace kestsss::e2e {
namespace {

constexpr Box Primary{0, 0, 1024, 768};
constexpr Box Secondary{1024, 0, 1024, 768};

TEST(SaverRunOnTwoMonitors, CoversBothAndMovesOnThePrimary) {
    SaverRun run({2048, 768});
    ASSERT_TRUE(run.X().SetMonitors({Primary, Secondary}));
    run.Write({{"Speed", "50"}, {"Method", "Bounce"}, {"Mute", "True"}, {"Colour", "255"}});
    run.Start();
    ASSERT_TRUE(WaitUntil(
        [&] {
            int covering = 0;
            for (const TopLevelWindow& window : run.X().TopLevelWindowsWithOverlay()) {
                covering += window.viewable && window.name == SaverWindowName &&
                                    (window.geometry == Primary || window.geometry == Secondary)
                                ? 1
                                : 0;
            }
            return covering == 2;
        },
        StartTimeout))
        << "no window of the run over each monitor";

    const auto redOutsideFace = [](const Screenshot& shot) {
        return shot.FaceStrokes() && MismatchesOutsideFace(shot, [](int, int) { return Red; }) == 0;
    };
    const Screenshot shot = run.WaitForScreen(redOutsideFace, 5s);
    EXPECT_TRUE(redOutsideFace(shot)) << "the background does not cover both monitors";

    // At 50 pixels a step the face meets the primary monitor's right edge within a second;
    // it turns there instead of moving on to the other monitor.
    int seen = 0;
    const bool strayed = WaitUntil(
        [&] {
            const std::optional<Box> face = run.X().Capture().FaceStrokes();
            seen += face ? 1 : 0;
            return face && face->Right() > Primary.Right();
        },
        2s);
    EXPECT_FALSE(strayed) << "the face showed on the second monitor";
    EXPECT_GT(seen, 10);
}

// The other monitor's cover tiles the pattern from that monitor's corner, as the saver window
// tiles it from the primary's: 1024 is no multiple of the tile's width, so tiles from the
// root window's corner would show shifted there.
TEST(SaverRunOnTwoMonitors, TilesThePatternFromEachMonitorsCorner) {
    constexpr int TileWidth = 9;
    constexpr int TileHeight = 7;
    const auto tilePixel = [](int x, int y) {
        return (x < 4 && y < 3) || x == TileWidth - 1 ? Rgb{0, 0, 160} : Rgb{200, 200, 200};
    };
    SaverRun run({2048, 768});
    ASSERT_TRUE(run.X().SetMonitors({Primary, Secondary}));
    const std::filesystem::path tile = run.Scratch().File("tile.bmp");
    WriteBitmap(tile, TileWidth, TileHeight, tilePixel);
    run.Write({{"Speed", "5"},
               {"Method", "Bounce"},
               {"Mute", "True"},
               {"Colour", "Pattern"},
               {"Pattern File", tile.string()}});
    run.Start();
    ASSERT_TRUE(run.WaitUntilShown());

    const auto expected = [&](int x, int y) {
        const int left = x < Secondary.left ? Primary.left : Secondary.left;
        return tilePixel((x - left) % TileWidth, y % TileHeight);
    };
    const Screenshot shot = run.WaitForScreen(
        [&](const Screenshot& s) {
            return s.FaceStrokes() && MismatchesOutsideFace(s, expected) == 0;
        },
        5s);
    EXPECT_EQ(MismatchesOutsideFace(shot, expected), 0) << "pixels of neither monitor's tiling";
}

}  // namespace
}  // namespace kestsss::e2e
