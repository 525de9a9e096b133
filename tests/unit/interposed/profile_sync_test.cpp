// What the disk holds when a profile write renames its new content over control.ini, which
// holds the stored password: the content must be synced first, or a power cut can leave an
// empty file under the name. This program's own definitions of fsync, fdatasync, the
// renames and openat take the place of libc's for everything linked into it; each passes
// the call on and notes what the disk was asked to do.
#undef _FORTIFY_SOURCE  // the fortified openat is an inline wrapper, not to be redefined

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "profile/profile.h"
#include "support/temp_windows_dir.h"

namespace {

// A file as the disk has it: which one, and how long.
struct FileState {
    dev_t device;
    ino_t inode;
    off_t size;
    bool operator==(const FileState&) const = default;
};

struct Rename {
    std::string to;  // the new name's last component
    std::optional<FileState> file;
    bool syncedBefore;
};

struct Seen {
    std::vector<FileState> synced;
    std::vector<Rename> renames;
    bool refuseUnnamedFiles = false;
    int unnamedFilesRefused = 0;
};

std::mutex seenMutex;
Seen seen;

template <typename Function>
Function* Real(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

FileState StateOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size};
}

void NoteSync(int fd) {
    struct stat info {};
    if (fstat(fd, &info) == 0) {
        const std::lock_guard lock(seenMutex);
        seen.synced.push_back(StateOf(info));
    }
}

void NoteRename(int directory, const char* from, const char* to) {
    const int saved = errno;
    struct stat info {};
    const std::optional<FileState> file = fstatat(directory, from, &info, AT_SYMLINK_NOFOLLOW) == 0
                                              ? std::optional(StateOf(info))
                                              : std::nullopt;
    errno = saved;
    const std::lock_guard lock(seenMutex);
    seen.renames.push_back({std::filesystem::path(to).filename().string(), file,
                            file && std::ranges::find(seen.synced, *file) != seen.synced.end()});
}

}  // namespace

extern "C" {

int fsync(int fd) {
    static auto* const real = Real<int(int)>("fsync");
    const int result = real(fd);
    if (result == 0) {
        NoteSync(fd);
    }
    return result;
}

int fdatasync(int fd) {
    static auto* const real = Real<int(int)>("fdatasync");
    const int result = real(fd);
    if (result == 0) {
        NoteSync(fd);
    }
    return result;
}

int rename(const char* from, const char* to) noexcept {
    static auto* const real = Real<int(const char*, const char*)>("rename");
    NoteRename(AT_FDCWD, from, to);
    return real(from, to);
}

int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) noexcept {
    static auto* const real = Real<int(int, const char*, int, const char*)>("renameat");
    NoteRename(fromDirectory, from, to);
    return real(fromDirectory, from, toDirectory, to);
}

int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to,
              unsigned flags) noexcept {
    static auto* const real = Real<int(int, const char*, int, const char*, unsigned)>("renameat2");
    NoteRename(fromDirectory, from, to);
    return real(fromDirectory, from, toDirectory, to, flags);
}

// Refuses unnamed files when asked, as a file system without them does.
int openat(int directory, const char* path, int flags, ...) {
    static auto* const real = Real<int(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    if ((flags & O_CREAT) != 0 || unnamed) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if (unnamed) {
        const std::lock_guard lock(seenMutex);
        if (seen.refuseUnnamedFiles) {
            ++seen.unnamedFilesRefused;
            errno = EOPNOTSUPP;
            return -1;
        }
    }
    return real(directory, path, flags, mode);
}

}  // extern "C"

namespace kestsss::platform {
namespace {

TEST(ProfileSyncTest, TheNewContentIsOnTheDiskBeforeItTakesTheFilesName) {
    for (const bool unnamedFiles : {true, false}) {
        SCOPED_TRACE(unnamedFiles ? "an unnamed file" : "a file system without unnamed files");
        test::TempWindowsDir dir;
        dir.Write("control.ini", "[Screen Saver.Kest's]\nSpeed=5\n");
        {
            const std::lock_guard lock(seenMutex);
            seen = Seen{};
            seen.refuseUnnamedFiles = !unnamedFiles;
        }
        ASSERT_NE(WritePrivateProfileSecret("ScreenSaver", "Password", "kiC", "control.ini"), 0);
        Seen calls;
        {
            const std::lock_guard lock(seenMutex);
            calls = std::exchange(seen, Seen{});
        }
        EXPECT_EQ(dir.Read("control.ini"),
                  "[Screen Saver.Kest's]\nSpeed=5\n\n[ScreenSaver]\nPassword=kiC\n");
        if (!unnamedFiles) {
            EXPECT_GT(calls.unnamedFilesRefused, 0) << "the write asked for no unnamed file";
        }
        std::vector<Rename> overTheFile;
        std::ranges::copy_if(calls.renames, std::back_inserter(overTheFile),
                             [](const Rename& rename) { return rename.to == "control.ini"; });
        ASSERT_EQ(overTheFile.size(), 1u) << "the new content was not renamed over the file";
        const Rename& rename = overTheFile.front();
        ASSERT_TRUE(rename.file);
        EXPECT_EQ(rename.file->size, std::filesystem::file_size(dir.File("control.ini")));
        EXPECT_TRUE(rename.syncedBefore) << "the new content was not synced before the rename";
    }
}

}  // namespace
}  // namespace kestsss::platform
