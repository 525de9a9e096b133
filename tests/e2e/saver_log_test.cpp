// The activity log of a saver run: one dated entry at the start and one at the end, in the
// file "Log File" names or KSS.LOG in the Windows directory, only when "Keep Log" is "True".
#include <gtest/gtest.h>
#include <signal.h>

#include <ctime>
#include <regex>

#include "e2e/harness.h"

namespace kestsss::e2e {
namespace {

struct LogEntry {
    std::time_t when = 0;
    std::string message;
};

// The entries of a log text; nothing when any part of it is not an entry, or an empty line
// after one.
std::optional<std::vector<LogEntry>> ParseLog(const std::string& text) {
    static const std::regex entry(
        R"((\d\d)-(\d\d)-(\d{4}) - (\d\d):(\d\d):(\d\d) - ([^\r\n]*)\r\n(\r\n)?)");
    std::vector<LogEntry> entries;
    auto at = text.cbegin();
    std::smatch match;
    while (at != text.cend()) {
        if (!std::regex_search(at, text.cend(), match, entry,
                               std::regex_constants::match_continuous)) {
            return std::nullopt;
        }
        std::tm local{};
        local.tm_mon = std::stoi(match[1]) - 1;
        local.tm_mday = std::stoi(match[2]);
        local.tm_year = std::stoi(match[3]) - 1900;
        local.tm_hour = std::stoi(match[4]);
        local.tm_min = std::stoi(match[5]);
        local.tm_sec = std::stoi(match[6]);
        local.tm_isdst = -1;
        entries.push_back({std::mktime(&local), match[7]});
        at = match[0].second;
    }
    return entries;
}

// Where a setting names a log file of the test's own, outside the Windows directory.
constexpr char OwnLogFile[] = "<own log>";

struct LogCase {
    const char* name;
    Settings settings;
    bool logged;
};

void PrintTo(const LogCase& logCase, std::ostream* out) {
    *out << logCase.name;
}

class SaverLog : public ::testing::TestWithParam<LogCase> {};

TEST_P(SaverLog, RecordsTheStartAndTheEndOfTheRun) {
    SaverRun run;
    const std::filesystem::path ownLog = run.Scratch().File("own.log");
    Settings settings{{"Speed", "5"}};
    bool usesOwnLog = false;
    for (auto [key, value] : GetParam().settings) {
        usesOwnLog = usesOwnLog || value == OwnLogFile;
        settings.emplace_back(key, value == OwnLogFile ? ownLog.string() : value);
    }
    run.Write(settings);
    const std::filesystem::path logFile = usesOwnLog ? ownLog : run.DefaultLogFile();
    const std::time_t started = std::time(nullptr);
    run.Start();
    ASSERT_TRUE(run.WaitUntilRunning());
    if (GetParam().logged) {
        const auto entries = ParseLog(ReadWholeFile(logFile).value_or(""));
        ASSERT_TRUE(entries && entries->size() == 1) << "one entry while the run goes on";
        EXPECT_EQ(entries->front().message, "Start Kest's Screen Saver");
    }
    const auto status = run.EndBy(SIGTERM);
    ASSERT_TRUE(status) << "still running after SIGTERM";
    ASSERT_TRUE(status->exited && status->code == 0) << Describe(*status);
    const std::time_t ended = std::time(nullptr);

    if (!GetParam().logged) {
        EXPECT_FALSE(std::filesystem::exists(logFile));
        EXPECT_FALSE(std::filesystem::exists(run.DefaultLogFile()));
        return;
    }
    const std::string text = ReadWholeFile(logFile).value_or("");
    const auto entries = ParseLog(text);
    ASSERT_TRUE(entries) << "not a log of entries ending in CR LF:\n" << text;
    ASSERT_EQ(entries->size(), 2U) << text;
    EXPECT_EQ((*entries)[0].message, "Start Kest's Screen Saver");
    EXPECT_EQ((*entries)[1].message, "Exit Kest's Screen Saver");
    for (const LogEntry& logged : *entries) {
        // Month first: read the other way round, the date would be another day.
        EXPECT_GE(logged.when, started - 1) << text;
        EXPECT_LE(logged.when, ended + 1) << text;
    }
    if (usesOwnLog) {
        EXPECT_FALSE(std::filesystem::exists(run.DefaultLogFile()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SaverLog,
    ::testing::Values(
        LogCase{"DefaultFile", {{"Keep Log", "True"}}, true},
        LogCase{"LogFileSetting", {{"Keep Log", "True"}, {"Log File", OwnLogFile}}, true},
        LogCase{"LowerCaseTrueIsOff", {{"Keep Log", "true"}, {"Log File", OwnLogFile}}, false},
        LogCase{"MissingIsOff", {}, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace kestsss::e2e
