#include "log/activity_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "files/file_lookup.h"
#include "files/windows_directory.h"
#include "settings/setting_table.h"

namespace kestsss {
namespace {

constexpr char DirectorySeparator = '/';

void ReportUnwritableLog(const std::string& path, int error) {
    const std::string line = "kestsss: cannot write the log file " + path + ": " +
                             std::generic_category().message(error) + "\n";
    std::fputs(line.c_str(), stderr);
}

// Appends in one write call, so that entries of two programs never interleave. Returns 0 or
// the error that stopped the append.
int AppendToFile(const std::string& path, const std::string& bytes) {
    // O_NONBLOCK: a FIFO without a reader in place of the log must not hang the program.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return errno;
    ssize_t written = 0;
    do {
        written = ::write(fd, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    int error = 0;
    if (written < 0) {
        error = errno;
    } else if (static_cast<size_t>(written) != bytes.size()) {
        error = ENOSPC;
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

// The log's path: "Log File", or the default in the Windows directory, which is created
// first when `createDirectory` says so. The setup stores the path in lower case, so an
// existing log of another spelling is the one meant.
std::string ChooseLogPath(bool createDirectory) {
    std::string path = ReadSetting(setting::LogFile);
    if (!NamesFile(setting::LogFile, path)) {
        if (createDirectory)
            platform::EnsureWindowsDirectory();
        path = DefaultLogPath();
    }
    return platform::FindFileIgnoringCase(path).value_or(path);
}

}  // namespace

std::string FormatLogLine(const platform::LocalDateTime& when, std::string_view message) {
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d - %02d:%02d:%02d - ", when.month, when.day,
                  when.year, when.hour, when.minute, when.second);
    std::string line = stamp;
    line += message;
    line += "\r\n";
    return line;
}

std::string LogFilePath() {
    return ChooseLogPath(false);
}

void WriteLogLine(std::string_view message) {
    const std::string entry = FormatLogLine(platform::Now(), message);
    const std::string path = ChooseLogPath(true);
    if (const int error = AppendToFile(path, entry); error != 0)
        ReportUnwritableLog(path, error);
}

std::string DefaultLogPath() {
    return WindowsDirectoryPath() + std::string(setting::LogFile.fallbackFile);
}

std::string WindowsDirectoryPath() {
    return AddTrailingBackslash(platform::GetWindowsDirectory());
}

std::string AddTrailingBackslash(std::string_view path) {
    std::string result(path);
    if (result.empty() || result.back() != DirectorySeparator)
        result += DirectorySeparator;
    return result;
}

bool LoggingOn() {
    return IsFlagOn(ReadSetting(setting::KeepLog));
}

}  // namespace kestsss
