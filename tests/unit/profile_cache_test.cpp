// Profile reads keep the last file they read: every change of it must still show at the next
// read. The files here are old enough to be kept when first read, so each change below meets a
// kept copy; the changes leave the size, and the modification time, as they were. Each change
// is tried on a file named by a plain path, whose changes the kernel tells, and on one named
// through a symbolic link to its directory, which is looked at instead.
#include "profile/profile_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "profile/profile.h"
#include "support/temp_windows_dir.h"

namespace kestsss::platform {
namespace {

namespace fs = std::filesystem;

std::string Read(std::string_view section, std::string_view key, const fs::path& file) {
    char buffer[255];
    const int count =
        GetPrivateProfileString(section, key, "", buffer, sizeof buffer, file.string());
    return std::string(buffer, static_cast<size_t>(count));
}

std::string ReadAsStored(std::string_view section, std::string_view key, const fs::path& file) {
    char buffer[255];
    const int count =
        GetPrivateProfileStringAsStored(section, key, "", buffer, sizeof buffer, file.string());
    return std::string(buffer, static_cast<size_t>(count));
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct stat StatusOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status;
}

// Sets the file's modification time back to `old`, as a file system that keeps whole seconds
// would have left it after an edit within the same second.
void KeepModificationTime(const fs::path& path, const struct stat& old) {
    const timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Waits until the file's last change is old enough for a read to keep its copy.
void WaitUntilSettled(const fs::path& path) {
    const struct stat status = StatusOf(path);
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec - status.st_ctim.tv_sec > profile_cache::SettledSeconds)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

constexpr const char* Original = "[S]\nMethod=Bounce\nPassword=\"kiC\"\n";
constexpr const char* Edited = "[S]\nMethod=Random\nPassword=\"kiC\"\n";

struct Change {
    const char* name;
    std::function<void(const fs::path&)> apply;
    const char* methodAfter;
};

void EditInPlace(const fs::path& file) {
    const struct stat before = StatusOf(file);
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(std::string_view(Original).find("Bounce")));
    out << "Random";
    out.close();
    KeepModificationTime(file, before);
}

void ReplaceByRename(const fs::path& file) {
    const struct stat before = StatusOf(file);
    const fs::path replacement = file.string() + ".new";
    WriteFile(replacement, Edited);
    KeepModificationTime(replacement, before);
    fs::rename(replacement, file);
}

void Remove(const fs::path& file) {
    fs::remove(file);
}

// The same edit as EditInPlace, made by a process of its own.
void EditInAnotherProcess(const fs::path& file) {
    const struct stat before = StatusOf(file);
    const auto at = static_cast<off_t>(std::string_view(Original).find("Bounce"));
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(file.c_str(), O_WRONLY);
        const bool written = fd >= 0 && ::pwrite(fd, "Random", 6, at) == 6 && ::close(fd) == 0;
        ::_exit(written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(status, 0);
    KeepModificationTime(file, before);
}

// The edit made through another name of the same file.
void EditThroughHardLink(const fs::path& file) {
    EditInPlace(file.string() + ".link");
}

// The directory `levels` up from the file is renamed, and a new one holds the edited file in
// its place.
void RenameDirectory(const fs::path& file, int levels) {
    const struct stat before = StatusOf(file);
    fs::path directory = file.parent_path();
    for (int level = 1; level < levels; ++level)
        directory = directory.parent_path();
    fs::rename(directory, directory.string() + ".old");
    fs::create_directories(file.parent_path());
    WriteFile(file, Edited);
    KeepModificationTime(file, before);
}

const Change Changes[] = {
    {"an edit of the same size within the same second", EditInPlace, "Random"},
    {"a file replaced by another (new inode)", ReplaceByRename, "Random"},
    {"a removed file", Remove, ""},
    {"an edit by another process", EditInAnotherProcess, "Random"},
    {"an edit through a hard link", EditThroughHardLink, "Random"},
    {"a rename of the file's directory", [](const fs::path& f) { RenameDirectory(f, 1); },
     "Random"},
    {"a rename of a directory above the file's", [](const fs::path& f) { RenameDirectory(f, 2); },
     "Random"},
};

// How a test names its file: by a plain path, or through a symbolic link to a directory on
// the path.
enum class Naming { Plain, ThroughLink };

// One directory of files made before all the tests, waited for once.
class ProfileCacheTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "kestsss-cache-XXXXXX").string();
        directory_ = ::mkdtemp(pattern.data());
        for (const Naming naming : {Naming::Plain, Naming::ThroughLink}) {
            for (size_t i = 0; i <= std::size(Changes); ++i) {
                const fs::path real = Case(i, naming, "case");
                fs::create_directories(real / "windows");
                WriteFile(real / "windows" / "control.ini", Original);
                fs::create_hard_link(real / "windows" / "control.ini",
                                     real / "windows" / "control.ini.link");
                if (naming == Naming::ThroughLink)
                    fs::create_directory_symlink(real, Case(i, naming, "link"));
            }
        }
        WaitUntilSettled(Settled(std::size(Changes), Naming::ThroughLink));
    }
    static void TearDownTestSuite() { fs::remove_all(directory_); }

    static fs::path Case(size_t index, Naming naming, const char* kind) {
        const char* how = naming == Naming::Plain ? "-plain-" : "-linked-";
        return directory_ / (kind + (how + std::to_string(index)));
    }
    static fs::path Settled(size_t index, Naming naming) {
        return Case(index, naming, naming == Naming::Plain ? "case" : "link") / "windows" /
               "control.ini";
    }

    static inline fs::path directory_;
};

TEST_F(ProfileCacheTest, EveryChangeOfAKeptFileShowsAtTheNextRead) {
    for (const Naming naming : {Naming::Plain, Naming::ThroughLink}) {
        SCOPED_TRACE(naming == Naming::Plain ? "plain path" : "through a link");
        for (size_t i = 0; i < std::size(Changes); ++i) {
            SCOPED_TRACE(Changes[i].name);
            const fs::path file = Settled(i, naming);
            ASSERT_EQ(Read("S", "Method", file), "Bounce");
            ASSERT_EQ(Read("S", "Method", file), "Bounce");
            Changes[i].apply(file);
            EXPECT_EQ(Read("S", "Method", file), Changes[i].methodAfter);
        }
    }
}

// The settings are read on the step thread and on the user-interface thread: a change read
// on one shows on the other too.
TEST_F(ProfileCacheTest, AChangeShowsOnEveryThreadThatKeptTheFile) {
    const fs::path file = Settled(0, Naming::Plain).parent_path() / "threads.ini";
    WriteFile(file, Original);
    std::string before;
    std::thread([&] { before = Read("S", "Method", file); }).join();
    ASSERT_EQ(Read("S", "Method", file), "Bounce");
    std::thread keeper([&] {
        EXPECT_EQ(Read("S", "Method", file), "Bounce");
        EditInPlace(file);
        EXPECT_EQ(Read("S", "Method", file), "Random");
    });
    keeper.join();
    EXPECT_EQ(before, "Bounce");
    EXPECT_EQ(Read("S", "Method", file), "Random");
}

TEST_F(ProfileCacheTest, AKeptValueComesBackWithTheQuotesAsked) {
    const fs::path file = Settled(std::size(Changes), Naming::Plain);
    EXPECT_EQ(Read("S", "Password", file), "kiC");
    EXPECT_EQ(ReadAsStored("S", "Password", file), "\"kiC\"");
    EXPECT_EQ(Read("S", "password", file), "kiC");
    EXPECT_EQ(Read("s", "Missing", file), "");
}

TEST(ProfileCacheDirectoryTest, ANewWindowsDirectoryIsReadAtTheNextRead) {
    test::TempWindowsDir first;
    first.Write("control.ini", Original);
    char buffer[255];
    GetPrivateProfileString("S", "Method", "", buffer, sizeof buffer, "control.ini");
    EXPECT_STREQ(buffer, "Bounce");
    {
        test::TempWindowsDir second;
        second.Write("control.ini", Edited);
        GetPrivateProfileString("S", "Method", "", buffer, sizeof buffer, "control.ini");
        EXPECT_STREQ(buffer, "Random");
    }
    setenv("KESTSSS_WINDIR", first.Path().c_str(), 1);
    GetPrivateProfileString("S", "Method", "", buffer, sizeof buffer, "control.ini");
    EXPECT_STREQ(buffer, "Bounce");
}

}  // namespace
}  // namespace kestsss::platform
