/*
 * Picks the per-user directory for the program's settings from environment variables, then the
 * home directory, and creates it on request. Nothing is cached, so each call reads the environment
 * afresh.
 */
#include "platform/windows_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kestsss::platform {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one look the same to the callers.
    return value != nullptr ? value : "";
}

std::string HomeDirectory() {
    std::string home = Environment("HOME");
    if (!home.empty())
        return home;
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
        return user->pw_dir;
    }
    return std::filesystem::temp_directory_path().string();
}

std::string WithoutTrailingSlashes(std::string path) {
    // The size test keeps the root: "//" becomes "/", not an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// `base` + "/" + `tail`, with one slash also when `base` is the root or ends in slashes.
std::string Below(std::string base, const char* tail) {
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/" + tail;
}

}  // namespace

std::string GetWindowsDirectory() {
    // Unlike XDG_CONFIG_HOME below, this override is taken even when relative.
    if (std::string chosen = Environment("KESTSSS_WINDIR"); !chosen.empty()) {
        return WithoutTrailingSlashes(chosen);
    }
    // The base directory convention only admits absolute paths; a relative one is ignored.
    if (std::string config = Environment("XDG_CONFIG_HOME"); !config.empty() && config[0] == '/') {
        return Below(config, "kestsss");
    }
    return Below(HomeDirectory(), ".config/kestsss");
}

bool EnsureWindowsDirectory() {
    const std::filesystem::path directory = GetWindowsDirectory();
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    // create_directories returns false for a directory that already exists, so success is judged
    // by looking at the path.
    return std::filesystem::is_directory(directory, error);
}

}  // namespace kestsss::platform
