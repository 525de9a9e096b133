/*
 * Drives the program's clock through its three states (set and running, frozen, real time) and
 * reads it back through Now and SecondsSinceMidnight. The setting belongs to no object and
 * outlasts a test, so the fixture resets it after each one. The random numbers are tested here as
 * well, because they must stay fresh even when the clock stands still.
 */
#include "program/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <set>
#include <thread>

namespace kestsss::platform {
namespace {

using namespace std::chrono_literals;

class ClockTest : public testing::Test {
  protected:
    // Runs even when an ASSERT ends a test early, so no set or frozen clock reaches the next test.
    void TearDown() override { ResetClock(); }
};

void ExpectDate(const LocalDateTime& when, int year, int month, int day) {
    EXPECT_EQ(when.year, year);
    EXPECT_EQ(when.month, month);
    EXPECT_EQ(when.day, day);
}

TEST_F(ClockTest, ASetClockRunsOnAcrossMidnight) {
    // Each start lies 0.1 s before midnight. The February cases cover the leap year rule: 1996 and
    // 2000 have a 29th, 1900 has none.
    const struct {
        LocalDateTime start;
        int year, month, day;
    } cases[] = {
        {{1996, 12, 31, 23, 59, 59, 0.9}, 1997, 1, 1},
        {{1996, 2, 28, 23, 59, 59, 0.9}, 1996, 2, 29},
        {{1900, 2, 28, 23, 59, 59, 0.9}, 1900, 3, 1},
        {{2000, 2, 28, 23, 59, 59, 0.9}, 2000, 2, 29},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.year << "-" << c.start.month);
        SetClockForTesting(c.start);
        // The readings up to the sleep must fit into the 0.1 s left of the old day.
        const LocalDateTime before = Now();
        ExpectDate(before, c.start.year, c.start.month, c.start.day);
        // 23 * 3600 + 59 * 60 + 59 = 86399, the last whole second of a day.
        EXPECT_EQ(before.hour * 3600 + before.minute * 60 + before.second, 86399);
        EXPECT_GE(SecondsSinceMidnight(), 86399.9);

        std::this_thread::sleep_for(150ms);
        const LocalDateTime after = Now();
        ExpectDate(after, c.year, c.month, c.day);
        EXPECT_EQ(after.hour * 3600 + after.minute * 60 + after.second, 0);
        const double seconds = SecondsSinceMidnight();
        // Sleeping 150 ms from 0.1 s before midnight ends at least 0.05 s into the new day; the
        // upper bound leaves room for a slow machine.
        EXPECT_GE(seconds, 0.05);
        EXPECT_LT(seconds, 1.0);
        EXPECT_GE(after.fraction, 0.0);
        EXPECT_LT(after.fraction, 1.0);
    }
}

TEST_F(ClockTest, ResetGoesBackToTheRealLocalTime) {
    SetClockForTesting({1996, 3, 14, 9, 5, 7, 0.0});
    ResetClock();
    const LocalDateTime now = Now();
    std::tm asTm{};
    asTm.tm_year = now.year - 1900;
    asTm.tm_mon = now.month - 1;
    asTm.tm_mday = now.day;
    asTm.tm_hour = now.hour;
    asTm.tm_min = now.minute;
    asTm.tm_sec = now.second;
    // A negative value lets mktime work out for itself whether daylight saving time applies.
    asTm.tm_isdst = -1;
    EXPECT_LE(std::abs(std::difftime(std::mktime(&asTm), std::time(nullptr))), 2.0);
}

TEST_F(ClockTest, AFrozenClockStandsStill) {
    FreezeClockForTesting({1996, 3, 14, 9, 5, 7, 0.25});
    std::this_thread::sleep_for(20ms);
    // 32400 + 300 + 7.25 = 32707.25 has an exact binary form, so the doubles can be compared for
    // equality.
    EXPECT_EQ(SecondsSinceMidnight(), 9 * 3600 + 5 * 60 + 7.25);
}

// The saver calls Randomize before every random draw; with a clock that does not move
// between the calls, the numbers must still be new ones.
TEST_F(ClockTest, RandomizeBeforeEveryDrawStillGivesFreshUniformNumbers) {
    FreezeClockForTesting({1996, 3, 14, 9, 5, 7, 0.0});
    constexpr int Draws = 20000;
    std::set<double> seen;
    double sum = 0;
    for (int i = 0; i < Draws; ++i) {
        Randomize();
        const double r = Rnd();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        seen.insert(r);
        sum += r;
    }
    // A single repeated number makes the set smaller than the count of draws.
    EXPECT_EQ(seen.size(), static_cast<size_t>(Draws));
    // The mean of 20000 uniform numbers has a standard deviation of about 0.002, so 0.01 allows
    // for nearly five of them.
    EXPECT_NEAR(sum / Draws, 0.5, 0.01);
}

}  // namespace
}  // namespace kestsss::platform
