// The background of a run: the colour number of "Colour", or the pattern picture tiled from
// the top-left corner over the whole screen.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace kestsss::e2e {
namespace {

// A tile whose size divides neither screen side, whose rows need padding in the file, and
// which looks different upside down and mirrored: a block in its top-left corner and a
// stripe in its right column.
constexpr int TileWidth = 9;
constexpr int TileHeight = 7;
constexpr Rgb TileInk{0, 0, 160};
constexpr Rgb TilePaper{200, 200, 200};

Rgb TilePixel(int x, int y) {
    return (x < 4 && y < 3) || x == TileWidth - 1 ? TileInk : TilePaper;
}

using ExpectedPixel = Rgb (*)(int, int);

// Where a setting names the test's pattern picture.
constexpr char TileFile[] = "<tile>";

struct BackgroundCase {
    const char* name;
    Settings settings;
    ExpectedPixel expected;
};

void PrintTo(const BackgroundCase& backgroundCase, std::ostream* out) {
    *out << backgroundCase.name;
}

class SaverBackground : public ::testing::TestWithParam<BackgroundCase> {};

TEST_P(SaverBackground, FillsTheScreenOutsideTheFace) {
    SaverRun run;
    const std::filesystem::path tile = run.Scratch().File("tile.bmp");
    WriteBitmap(tile, TileWidth, TileHeight, TilePixel);
    Settings settings{{"Speed", "5"}, {"Method", "Bounce"}};
    for (auto [key, value] : GetParam().settings) {
        settings.emplace_back(key, value == TileFile ? tile.string() : value);
    }
    run.Write(settings);
    run.Start();
    ASSERT_TRUE(run.WaitUntilShown());

    const ExpectedPixel expected = GetParam().expected;
    const Screenshot shot = run.WaitForScreen(
        [&](const Screenshot& s) {
            return s.FaceStrokes() && MismatchesOutsideFace(s, expected) == 0;
        },
        5s);
    EXPECT_TRUE(shot.FaceStrokes()) << "no face on the screen";
    EXPECT_EQ(MismatchesOutsideFace(shot, expected), 0)
        << "pixels of another colour than the background";
    // The corner where the last, cut-off tiles end.
    const Box& screen = shot.Area();
    EXPECT_EQ(shot.At(screen.Right() - 1, screen.Bottom() - 1),
              expected(screen.Right() - 1, screen.Bottom() - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Colours, SaverBackground,
    ::testing::Values(
        BackgroundCase{"RedInTheLowestByte", {{"Colour", "255"}}, [](int, int) { return Red; }},
        BackgroundCase{
            "BlueInTheThirdByte", {{"Colour", "16711680"}}, [](int, int) { return Blue; }},
        BackgroundCase{"TextIsBlack", {{"Colour", "abc"}}, [](int, int) { return Black; }},
        BackgroundCase{"NoColourSelectedIsBlack",
                       {{"Colour", "No background colour selected"}},
                       [](int, int) { return Black; }},
        BackgroundCase{"PatternTiles",
                       {{"Colour", "Pattern"}, {"Pattern File", TileFile}},
                       [](int x, int y) { return TilePixel(x % TileWidth, y % TileHeight); }},
        BackgroundCase{"NoPatternSelectedIsBlack",
                       {{"Colour", "Pattern"}, {"Pattern File", "No background picture selected"}},
                       [](int, int) { return Black; }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace kestsss::e2e
