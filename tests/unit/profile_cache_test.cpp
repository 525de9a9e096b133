// Profile reads keep the last file they read: every change of it must still show at the next
// read. The files here are old enough to be kept when first read, so each change below meets a
// kept copy; the changes leave the size, and the modification time, as they were.
#include "profile/profile_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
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

const Change Changes[] = {
    {"an edit of the same size within the same second", EditInPlace, "Random"},
    {"a file replaced by another (new inode)", ReplaceByRename, "Random"},
    {"a removed file", Remove, ""},
};

// One directory of files made before all the tests, waited for once.
class ProfileCacheTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "kestsss-cache-XXXXXX").string();
        directory_ = ::mkdtemp(pattern.data());
        for (size_t i = 0; i < std::size(Changes); ++i)
            WriteFile(Settled(i), Original);
        WriteFile(Settled(std::size(Changes)), Original);
        WaitUntilSettled(Settled(std::size(Changes)));
    }
    static void TearDownTestSuite() { fs::remove_all(directory_); }

    static fs::path Settled(size_t index) {
        return directory_ / ("settled-" + std::to_string(index) + ".ini");
    }

    static inline fs::path directory_;
};

TEST_F(ProfileCacheTest, EveryChangeOfAKeptFileShowsAtTheNextRead) {
    for (size_t i = 0; i < std::size(Changes); ++i) {
        SCOPED_TRACE(Changes[i].name);
        const fs::path file = Settled(i);
        ASSERT_EQ(Read("S", "Method", file), "Bounce");
        ASSERT_EQ(Read("S", "Method", file), "Bounce");
        Changes[i].apply(file);
        EXPECT_EQ(Read("S", "Method", file), Changes[i].methodAfter);
    }
}

TEST_F(ProfileCacheTest, AKeptValueComesBackWithTheQuotesAsked) {
    const fs::path file = Settled(std::size(Changes));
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
