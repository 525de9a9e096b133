#include <gtest/gtest.h>

#include "lock/screen_saver_activation.h"

namespace kestsss::platform {
namespace {

// While a run holds the X server's saver off, the run itself sends the monitor to the level
// the user's "xset dpms STANDBY SUSPEND OFF" asks for.
TEST(PowerLevel, IsTheDeepestLevelWhoseTimeHasCome) {
    EXPECT_EQ(PowerLevelAfter(600, 600, 600, 0), 0);
    EXPECT_EQ(PowerLevelAfter(600, 600, 600, 599'999), 0);
    EXPECT_EQ(PowerLevelAfter(600, 600, 600, 600'000), 3);
    EXPECT_EQ(PowerLevelAfter(60, 120, 180, 60'000), 1);
    EXPECT_EQ(PowerLevelAfter(60, 120, 180, 150'000), 2);
    EXPECT_EQ(PowerLevelAfter(60, 120, 180, 180'000), 3);
}

TEST(PowerLevel, ATimeoutOfZeroIsNotUsed) {
    EXPECT_EQ(PowerLevelAfter(0, 0, 0, 10'000'000), 0);
    EXPECT_EQ(PowerLevelAfter(0, 0, 300, 299'000), 0);
    EXPECT_EQ(PowerLevelAfter(0, 0, 300, 300'000), 3);
    EXPECT_EQ(PowerLevelAfter(60, 0, 0, 3'600'000), 1);
}

}  // namespace
}  // namespace kestsss::platform
