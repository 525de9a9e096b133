/*
 * Checks where the program's directory is placed for given environment variables, and that it can
 * be created on demand. Each test changes the environment through a guard, so its settings end
 * with its scope.
 */
#include "files/windows_directory.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "support/temp_windows_dir.h"

namespace kestsss::platform {
namespace {

// Sets or clears environment variables for one test and puts the old values back.
class EnvironmentGuard {
  public:
    ~EnvironmentGuard() {
        // An empty optional marks a variable that was unset, so it is removed again rather than
        // set to "".
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    void Set(const std::string& name, const char* value) {
        // Only the first call for a name saves its value. A second one, as in the last test, would
        // otherwise save the test's own setting as the old one.
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            setenv(name.c_str(), value, 1);
        } else {
            unsetenv(name.c_str());
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(WindowsDirectoryTest, ChosenFromTheEnvironment) {
    // KESTSSS_WINDIR is taken as it is, less trailing slashes, though "/" stays. If it is unset or
    // empty, an absolute XDG_CONFIG_HOME gets "/kestsss" added; an empty or relative one is passed
    // over for HOME with "/.config/kestsss".
    const struct {
        const char* windir;
        const char* xdgConfigHome;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/srv/windows", "/x", "/h", "/srv/windows"},
        {"/srv/windows//", nullptr, "/h", "/srv/windows"},
        {"/", nullptr, "/h", "/"},
        {"", "/home/kest/.cfg", "/h", "/home/kest/.cfg/kestsss"},
        {nullptr, "/home/kest/.cfg/", "/h", "/home/kest/.cfg/kestsss"},
        {nullptr, "", "/home/kest", "/home/kest/.config/kestsss"},
        {nullptr, "relative/cfg", "/home/kest", "/home/kest/.config/kestsss"},
        {nullptr, nullptr, "/", "/.config/kestsss"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Made anew in each round, so no row sees the settings of the one before.
        EnvironmentGuard environment;
        environment.Set("KESTSSS_WINDIR", c.windir);
        environment.Set("XDG_CONFIG_HOME", c.xdgConfigHome);
        environment.Set("HOME", c.home);
        EXPECT_EQ(GetWindowsDirectory(), c.expected);
    }
}

TEST(WindowsDirectoryTest, WithoutHomeTheUserDatabaseIsAsked) {
    EnvironmentGuard environment;
    environment.Set("KESTSSS_WINDIR", nullptr);
    environment.Set("XDG_CONFIG_HOME", nullptr);
    environment.Set("HOME", nullptr);
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(GetWindowsDirectory(), std::string(user->pw_dir) + "/.config/kestsss");
}

TEST(WindowsDirectoryTest, EnsureMakesTheDirectoryAndItsParents) {
    test::TempWindowsDir dir;
    // Declared after dir and so destroyed before it: the variable stops naming the temporary path
    // first.
    EnvironmentGuard environment;
    const auto nested = dir.Path() / "a" / "b";
    environment.Set("KESTSSS_WINDIR", nested.c_str());
    EXPECT_TRUE(EnsureWindowsDirectory());
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    // A directory that already exists counts as success.
    EXPECT_TRUE(EnsureWindowsDirectory());

    // A regular file at the path cannot serve as the directory, so the call reports failure.
    dir.Write("file", "");
    environment.Set("KESTSSS_WINDIR", dir.File("file").c_str());
    EXPECT_FALSE(EnsureWindowsDirectory());
}

}  // namespace
}  // namespace kestsss::platform
