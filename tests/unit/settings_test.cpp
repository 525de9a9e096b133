/*
 * Checks settings on their way through control.ini, the decision whether a run is a lock, and the
 * two number helpers. A test that touches the file creates a TempWindowsDir first, because the
 * reads and writes after it go to that directory. The number tests need no file.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lock/run_lock.h"
#include "support/temp_windows_dir.h"

namespace kestsss {
namespace {

// ReadSetting with a key alone looks in the same section and file that the writes name in full. A
// write returns 0 on failure, and ASSERT stops the test there, since the reads after it would mean
// nothing.
TEST(SettingsTest, ReadsBackWhatWasWrittenAndNothingForMissingKeys) {
    test::TempWindowsDir windowsDir;
    EXPECT_EQ(ReadSetting(key::Speed), "");
    ASSERT_NE(WriteSetting(SettingsSection, key::Speed, "5", SettingsFile), 0);
    ASSERT_NE(WriteSetting(SettingsSection, key::LogFile, "/tmp/kss.log", SettingsFile), 0);
    EXPECT_EQ(ReadSetting(key::Speed), "5");
    // The program writes "Log File" and reads "Log file" too.
    EXPECT_EQ(ReadSetting(SettingsSection, "Log file", SettingsFile), "/tmp/kss.log");
    EXPECT_EQ(ReadSetting(key::Method), "");
    EXPECT_EQ(windowsDir.Read("control.ini"),
              "[Screen Saver.Kest's]\nSpeed=5\nLog File=/tmp/kss.log\n");
}

// "Control.Ini" and "control.ini" have to reach one file, and the second section must leave the
// first as it was. The lone byte C3 is not valid UTF-8, so it shows that values pass through as
// bytes.
TEST(SettingsTest, TheDesktopsPasswordSharesTheFile) {
    test::TempWindowsDir windowsDir;
    ASSERT_NE(WriteSetting(SettingsSection, key::PWProtected, "1", SettingsFile), 0);
    ASSERT_NE(WriteSetting("ScreenSaver", "Password", "ki\xC3", "Control.Ini"), 0);
    EXPECT_EQ(ReadSetting("ScreenSaver", "Password", "control.ini"), "ki\xC3");
    EXPECT_EQ(ReadSetting(key::PWProtected), "1");
    EXPECT_EQ(windowsDir.Read("control.ini"),
              "[Screen Saver.Kest's]\nPWProtected=1\n\n[ScreenSaver]\nPassword=ki\xC3\n");
}

TEST(SettingsTest, ALongValueIsCutTo254Bytes) {
    test::TempWindowsDir windowsDir;
    std::string value;
    // The letters cycle so that the comparison shows which bytes were kept: the first 254, the
    // last of them index 253, a 't'.
    for (int i = 0; i < 300; ++i)
        value += static_cast<char>('a' + i % 26);
    ASSERT_NE(WriteSetting(SettingsSection, key::Picture, value, SettingsFile), 0);
    EXPECT_EQ(ReadSetting(key::Picture), value.substr(0, 254));
}

// What the reader hands on is trimmed already; everything but "0" and "" is a lock, whatever
// the pointer rule makes of it.
TEST(SettingsTest, EveryPasswordValueButZeroAndEmptyMakesTheRunALock) {
    test::TempWindowsDir windowsDir;
    const struct {
        const char* stored;
        bool locked;
    } cases[] = {
        {"1", true},  {"2", true},  {"yes", true},    {"True", true}, {"00", true},
        {"-1", true}, {"0", false}, {"  0  ", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.stored << '"');
        ASSERT_NE(WriteSetting(SettingsSection, key::PWProtected, c.stored, SettingsFile), 0);
        EXPECT_EQ(RunIsLocked(), c.locked);
    }
    // This replaces the whole file, so the key is really absent; after the loop it was still there
    // with an empty value.
    windowsDir.Write("control.ini", "[Screen Saver.Kest's]\nSpeed=5\n");
    EXPECT_FALSE(RunIsLocked()) << "a missing key";
}

// Leading blanks and tabs are skipped, but a newline is not. Then come one sign at most and digits
// with one point at most; the number ends at the first character that does not fit, so "1e3" is 1
// and "0x1F" is 0.
TEST(SettingsTest, LeadingNumber) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"5", 5},        {"  -2.5abc", -2.5}, {"\t\t+7", 7},     {".5", 0.5},
        {"-.25", -0.25}, {"12.", 12},         {"3.14.15", 3.14}, {"1e3", 1},
        {"0x1F", 0},     {"abc", 0},          {"", 0},           {"-", 0},
        {".", 0},        {"+-1", 0},          {"- 1", 0},        {"50 pixels", 50},
        {"007", 7},      {"inf", 0},          {"\n5", 0},        {"  ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        EXPECT_EQ(LeadingNumber(c.text), c.expected);
    }
    // 400 nines exceed the largest double, and the result is infinity rather than a capped number.
    EXPECT_TRUE(std::isinf(LeadingNumber(std::string(400, '9'))));
}

TEST(SettingsTest, RoundHalfEven) {
    const struct {
        double value;
        double expected;
    } cases[] = {
        {2.5, 2},    {3.5, 4},    {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2},
        {2.4999, 2}, {2.5001, 3}, {-0.4, 0},  {7, 7},     {-7, -7}, {1e15 + 0.5, 1e15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // 1e15 + 0.5 is still exact in a double, so it is a true half and goes to the even 1e15.
        EXPECT_EQ(RoundHalfEven(c.value), c.expected);
    }
}

}  // namespace
}  // namespace kestsss
