#include "files/windows_directory.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace kestsss::platform {
namespace {

namespace fs = std::filesystem;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool IsAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

// HOME, else the user database's home, else the temporary directory.
fs::path HomeDirectory() {
    if (std::string home = Environment("HOME"); !home.empty())
        return home;
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr)
        return user->pw_dir;
    return fs::temp_directory_path();
}

// The user's configuration directory. Qt 6.4 answers it from XDG_CONFIG_HOME or HOME but
// takes a relative XDG_CONFIG_HOME as it stands, which the base directory convention says
// to ignore, and a missing HOME as "/", where the user database knows the home; those cases
// fall back on the home's ".config".
fs::path ConfigHome() {
    const std::string configHome = Environment("XDG_CONFIG_HOME");
    const bool qtAnswersRight =
        IsAbsolute(configHome) || (configHome.empty() && !Environment("HOME").empty());
    if (!qtAnswersRight)
        return HomeDirectory() / ".config";
    return QFile::encodeName(
               QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .toStdString();
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string WorkOutWindowsDirectory() {
    if (std::string chosen = Environment("KESTSSS_WINDIR"); !chosen.empty())
        return WithoutTrailingSlashes(chosen);
    return (ConfigHome() / "kestsss").lexically_normal().string();
}

// The environment as the list of its entries' addresses. setenv, putenv and unsetenv each
// replace, add or remove an entry of the list, so an equal list means that no variable
// changed; comparing it reads the list alone, where getenv reads every variable's text, and
// every settings read asks.
class EnvironmentSnapshot {
  public:
    EnvironmentSnapshot() : list_(environ) {
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
            entries_.push_back(*entry);
    }

    bool StillHolds() const {
        if (environ != list_)
            return false;
        if (environ == nullptr)
            return entries_.empty();
        for (size_t index = 0; index < entries_.size(); ++index) {
            if (environ[index] != entries_[index])
                return false;
        }
        return environ[entries_.size()] == nullptr;
    }

  private:
    char** list_;
    std::vector<const char*> entries_;
};

struct WorkedOut {
    EnvironmentSnapshot environment;
    std::string directory;
};

}  // namespace

// Every settings read asks for the directory, and the configuration home comes from Qt at
// some cost: the answer is kept until the environment changes. Each thread keeps its
// own, so that the step thread's read every tick takes no lock.
const std::string& WindowsDirectoryOfThisThread() {
    thread_local std::optional<WorkedOut> last;
    if (!last || !last->environment.StillHolds())
        last = WorkedOut{EnvironmentSnapshot{}, WorkOutWindowsDirectory()};
    return last->directory;
}

std::string GetWindowsDirectory() {
    return WindowsDirectoryOfThisThread();
}

bool EnsureWindowsDirectory() {
    const fs::path directory = GetWindowsDirectory();
    std::error_code error;
    if (fs::is_directory(directory, error))
        return true;
    // Created for its owner alone: it holds control.ini with the stored password. A
    // directory that exists already keeps its mode.
    fs::create_directories(directory.parent_path(), error);
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return fs::is_directory(directory, error);
}

}  // namespace kestsss::platform
