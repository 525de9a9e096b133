// A run on a screen that RandR splits into two monitors: the background covers both, the
// face moves on the primary one only.
#include <gtest/gtest.h>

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
            for (const TopLevelWindow& window : run.X().TopLevelWindows()) {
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

}  // namespace
}  // namespace kestsss::e2e
