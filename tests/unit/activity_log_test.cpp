/*
 * Checks the text of an activity log line, the file it lands in and the setting that turns logging
 * on. The fixture fixes the clock and points the program at an empty temporary Windows directory,
 * so what WriteLogLine leaves there can be compared byte for byte. The tests vary the directory,
 * the log file setting or the files already present, then read the result back through the same
 * directory object.
 */
#include "log/activity_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "settings/settings.h"
#include "support/temp_windows_dir.h"

namespace kestsss {
namespace {

namespace fs = std::filesystem;

// Names are relative to the directory, subdirectories included. The set gives two listings the
// same order, which directory iteration does not promise.
std::set<std::string> Tree(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        names.insert(fs::relative(entry.path(), directory).string());
    }
    return names;
}

// A failed assertion here marks the test as failed but returns from this helper alone; the calling
// test carries on.
void SetLogFile(const fs::path& path) {
    ASSERT_NE(WriteSetting(SettingsSection, key::LogFile, path.string(), SettingsFile), 0);
}

// Month, hour, minute and second have one digit, so missing zero padding shows. Day 14 cannot be a
// month, so a swapped order shows too.
constexpr platform::LocalDateTime PiDay{1996, 3, 14, 9, 5, 7, 0.0};

class ActivityLogTest : public testing::Test {
  protected:
    void SetUp() override { platform::SetClockForTesting(PiDay); }
    void TearDown() override { platform::ResetClock(); }

    test::TempWindowsDir windowsDir_;
};

TEST(LogLineTest, DateAndTimeAreZeroPaddedMonthFirst) {
    EXPECT_EQ(FormatLogLine(PiDay, log_message::SaverStart),
              "03-14-1996 - 09:05:07 - Start Kest's Screen Saver\r\n");
    // The fraction 0.99 is dropped, not rounded up: the line stays at 23:59:59.
    EXPECT_EQ(FormatLogLine({2001, 12, 1, 23, 59, 59, 0.99}, "x"), "12-01-2001 - 23:59:59 - x\r\n");
    EXPECT_EQ(FormatLogLine({999, 1, 2, 0, 0, 0, 0.0}, ""), "01-02-0999 - 00:00:00 - \r\n");
}

TEST_F(ActivityLogTest, WritesToKssLogInTheWindowsDirectoryByDefault) {
    WriteLogLine(log_message::SaverStart);
    EXPECT_EQ(windowsDir_.Read("KSS.LOG"), "03-14-1996 - 09:05:07 - Start Kest's Screen Saver\r\n");
    EXPECT_EQ(LogFilePath(), windowsDir_.File("KSS.LOG").string());
}

TEST_F(ActivityLogTest, CreatesTheWindowsDirectoryForTheDefaultLog) {
    const fs::path nested = windowsDir_.Path() / "new" / "windows";
    // Replaces the value the fixture set. The new path lies inside the fixture's directory, so it
    // is removed with it.
    setenv("KESTSSS_WINDIR", nested.c_str(), 1);
    WriteLogLine(log_message::SetupStart);
    EXPECT_EQ(windowsDir_.Read("new/windows/KSS.LOG"),
              "03-14-1996 - 09:05:07 - Start Kest's Screen Saver Setup\r\n");
}

TEST_F(ActivityLogTest, AnExistingDefaultLogOfAnotherSpellingIsAppendedTo) {
    windowsDir_.Write("kss.log", "earlier\r\n");
    WriteLogLine(log_message::SaverExit);
    EXPECT_EQ(windowsDir_.Read("kss.log"),
              "earlier\r\n03-14-1996 - 09:05:07 - Exit Kest's Screen Saver\r\n");
    EXPECT_FALSE(fs::exists(windowsDir_.File("KSS.LOG")));
}

TEST_F(ActivityLogTest, TheLogFileSettingIsCreatedAndAppendedToInOrder) {
    // A chosen log needs its directory to exist already; the missing one in the next test is an
    // error, unlike the default log's directory.
    fs::create_directory(windowsDir_.Path() / "logs");
    const fs::path chosen = windowsDir_.Path() / "logs" / "saver.log";
    SetLogFile(chosen);
    WriteLogLine(log_message::SaverStart);
    WriteLogLine(log_message::InvalidPassword);
    WriteLogLine(log_message::PasswordTimeout);
    EXPECT_EQ(windowsDir_.Read("logs/saver.log"),
              "03-14-1996 - 09:05:07 - Start Kest's Screen Saver\r\n"
              "03-14-1996 - 09:05:07 - Invalid Password Entered\r\n"
              "03-14-1996 - 09:05:07 - Kest's Screen Saver - Password timeout\r\n");
    EXPECT_FALSE(fs::exists(windowsDir_.File("KSS.LOG")));
}

TEST_F(ActivityLogTest, AnUnwritableLogDropsTheEntryWithOneLineOnStandardError) {
    windowsDir_.Write("readonly.log", "kept\r\n");
    ::chmod(windowsDir_.File("readonly.log").c_str(), 0444);
    const struct {
        const char* what;
        fs::path path;
        int error;
        // Whether the failure also hits root. Permission bits do not stop root, so that row is
        // skipped for it.
        bool bindsRoot;
    } cases[] = {
        {"a directory that does not exist", windowsDir_.Path() / "missing" / "kss.log", ENOENT,
         true},
        {"a directory as the log", windowsDir_.Path(), EISDIR, true},
        {"a read-only file", windowsDir_.File("readonly.log"), EACCES, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.bindsRoot && ::geteuid() == 0)
            continue;  // file permissions do not bind root
        SetLogFile(c.path);
        // Taken after SetLogFile, so that the setting's own write does not count as a change made
        // by the failed log entry.
        const auto before = Tree(windowsDir_.Path());
        const std::string control = windowsDir_.Read("control.ini");

        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(WriteLogLine(log_message::SaverStart));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "kestsss: cannot write the log file " +
                                                              c.path.string() + ": " +
                                                              std::strerror(c.error) + "\n");
        EXPECT_EQ(Tree(windowsDir_.Path()), before);
        EXPECT_EQ(windowsDir_.Read("control.ini"), control);
    }
    EXPECT_EQ(windowsDir_.Read("readonly.log"), "kept\r\n");
}

TEST_F(ActivityLogTest, LoggingIsOnOnlyForTrue) {
    // Spaces around the word are tolerated, but its case must match exactly.
    const struct {
        const char* value;
        bool on;
    } cases[] = {{"True", true}, {" True ", true}, {"true", false}, {"TRUE", false},
                 {"1", false},   {"False", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_NE(WriteSetting(SettingsSection, key::KeepLog, c.value, SettingsFile), 0);
        EXPECT_EQ(LoggingOn(), c.on);
    }
}

TEST(WindowsDirectoryPathTest, EndsInExactlyOneSeparator) {
    EXPECT_EQ(AddTrailingBackslash("/home/kest/.config/kestsss"), "/home/kest/.config/kestsss/");
    EXPECT_EQ(AddTrailingBackslash("/windows/"), "/windows/");
    EXPECT_EQ(AddTrailingBackslash("/"), "/");

    test::TempWindowsDir windowsDir;
    EXPECT_EQ(WindowsDirectoryPath(), windowsDir.Path().string() + "/");
    // With the root as directory, a separator added blindly would give "//KSS.LOG". Only paths are
    // computed here; nothing is written to the root.
    setenv("KESTSSS_WINDIR", "/", 1);
    EXPECT_EQ(WindowsDirectoryPath(), "/");
    EXPECT_EQ(LogFilePath(), "/KSS.LOG");
}

}  // namespace
}  // namespace kestsss
