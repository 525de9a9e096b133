// The activity log: one dated line per notable event, appended to a text file.
#pragma once

#include <string>
#include <string_view>

#include "program/clock.h"

namespace kestsss {

// The messages of the log; every caller writes one only when "Keep Log" is exactly "True".
namespace log_message {
inline constexpr std::string_view SaverStart = "Start Kest's Screen Saver";
inline constexpr std::string_view SetupStart = "Start Kest's Screen Saver Setup";
inline constexpr std::string_view SaverExit = "Exit Kest's Screen Saver";
inline constexpr std::string_view SetupExit = "Exit Kest's Screen Saver Setup";
inline constexpr std::string_view InvalidPassword = "Invalid Password Entered";
inline constexpr std::string_view PasswordTimeout = "Kest's Screen Saver - Password timeout";
// A protected run whose saver process died goes on in a new one.
inline constexpr std::string_view RestartedAfterFault = "restarted after a fault";
}  // namespace log_message

// Appends one entry for now to the file named by "Log File", or to the default log path.
// The file is open only for the length of the append. An entry that cannot be written is
// dropped and said so in one line on standard error.
void WriteLogLine(std::string_view message);

// "MM-DD-YYYY - hh:mm:ss - message" followed by carriage return and line feed.
std::string FormatLogLine(const platform::LocalDateTime& when, std::string_view message);

// The log file's path: "Log File", or DefaultLogPath().
std::string LogFilePath();

// The log that no "Log File" names: KSS.LOG in the Windows directory.
std::string DefaultLogPath();

// The Windows directory, always ending in the directory separator.
std::string WindowsDirectoryPath();

// `path` with the directory separator appended unless it already ends in one.
std::string AddTrailingBackslash(std::string_view path);

// True when "Keep Log" reads exactly "True".
bool LoggingOn();

}  // namespace kestsss
