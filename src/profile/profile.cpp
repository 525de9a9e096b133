#include "profile/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "files/file_lookup.h"
#include "profile/profile_cache.h"
#include "profile/profile_text.h"
#include "files/windows_directory.h"

namespace kestsss::platform {
namespace {

bool HasDirectory(std::string_view file) {
    return file.find('/') != std::string_view::npos;
}

// The file's path as named, before any lookup, into `path`: a name without a directory lies
// in the Windows directory. Joined by hand, as std::filesystem would join them, into room
// kept from the last time: every settings read asks for it.
void NamedPathInto(std::string& path, std::string_view file) {
    if (HasDirectory(file)) {
        path.assign(file);
        return;
    }
    path.assign(WindowsDirectoryOfThisThread());
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += file;
}

std::string NamedPath(std::string_view file) {
    std::string path;
    NamedPathInto(path, file);
    return path;
}

std::string DirectoryOf(const std::string& path) {
    const std::filesystem::path directory = std::filesystem::path(path).parent_path();
    return directory.empty() ? "." : directory.string();
}

// A file descriptor that closes itself.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Closes now and tells whether the close itself succeeded (it can report a late write
    // error).
    bool Close() {
        if (fd_ < 0)
            return true;
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return closed;
    }

  private:
    int fd_;
};

// A profile file is a few kilobytes; one beyond this is no settings file, and reading it
// whole a hundred times a second would cost its size in memory each time.
constexpr size_t LargestProfileBytes = size_t{1024} * 1024;

void ReportTooLarge(const std::string& path, const char* consequence) {
    std::fprintf(stderr, "kestsss: %s is larger than 1 MB: %s\n", path.c_str(), consequence);
}

// How a read of the whole file may end: a settings read, a hundred times a second, trusts a
// short read to mean the end, as it does for local files; the read before a rewrite reads
// on to the end, so that a file system that reads short (FUSE, NFS) cannot make the rewrite
// drop the keys past the cut.
enum class ReadEnd { AtShortRead, AtEndOfFile };

enum class ReadFailure { Unreadable, TooLarge };

// The whole content of an open regular file, with its status in `info`; nothing when it
// cannot be read or holds more than LargestProfileBytes (`failure` then tells which).
std::optional<std::string> ReadAll(int fd, struct stat& info, ReadEnd end, ReadFailure& failure) {
    failure = ReadFailure::Unreadable;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    failure = ReadFailure::TooLarge;
    if (static_cast<size_t>(info.st_size) > LargestProfileBytes)
        return std::nullopt;
    std::string content;
    content.resize(static_cast<size_t>(info.st_size) + 1);
    size_t used = 0;
    for (;;) {
        // A file that grows while it is read is bounded all the same.
        if (used > LargestProfileBytes)
            return std::nullopt;
        if (used == content.size())
            content.resize(std::min(content.size() * 2, LargestProfileBytes + 1));
        const ssize_t count = ::read(fd, content.data() + used, content.size() - used);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            failure = ReadFailure::Unreadable;
            return std::nullopt;
        }
        used += static_cast<size_t>(count);
        // A local regular file reads short only at its end; stopping there saves the read
        // that would return 0, a fifth of the cost of a setting read.
        if (end == ReadEnd::AtShortRead && used < content.size())
            break;
    }
    content.resize(used);
    return content;
}

// Opening without blocking keeps a FIFO in place of the file from hanging the caller.
int OpenForReading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

// The text of a profile file, "" when it does not exist or cannot be read, with the file's
// status when it was found by the name as written. That name is tried first, so the usual
// read costs one open.
profile_cache::FreshRead ReadProfileText(const std::string& direct) {
    Descriptor fd(OpenForReading(direct));
    const bool foundAsNamed = fd.IsOpen();
    if (!fd.IsOpen() && errno == ENOENT) {
        if (auto found = FindFileIgnoringCase(direct))
            fd = Descriptor(OpenForReading(*found));
    }
    if (!fd.IsOpen())
        return {};
    struct stat info {};
    ReadFailure failure{};
    std::optional<std::string> text = ReadAll(fd.Get(), info, ReadEnd::AtShortRead, failure);
    if (!text) {
        if (failure == ReadFailure::TooLarge) {
            // Said once: the settings are read many times a second.
            static bool reported = false;
            if (!std::exchange(reported, true))
                ReportTooLarge(direct, "its settings are not read");
        }
        return {};
    }
    profile_cache::FreshRead read;
    read.text = std::move(*text);
    if (foundAsNamed)
        read.status = info;
    return read;
}

// Where a symbolic link finally points, followed link by link so that a link whose target
// does not exist yet still names it; nothing for a loop of links.
std::optional<std::string> FollowLinks(std::string path) {
    constexpr int MostLinks = 40;  // the kernel's own bound
    for (int hop = 0; hop < MostLinks; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error)
            return std::nullopt;
        path = (std::filesystem::path(path).parent_path() / target).lexically_normal().string();
    }
    return std::nullopt;
}

// Where a write goes: the existing file of that name in any letter case, through symbolic
// links to their final target (created when it does not exist), or the name as given.
std::optional<std::string> WritePath(std::string_view file) {
    return FollowLinks(ProfilePath(file));
}

// An exclusive advisory lock on a directory, held for one read-modify-write of a file in it.
class DirectoryLock {
  public:
    explicit DirectoryLock(const std::string& directory)
        : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (!fd_.IsOpen())
            return;
        int result = 0;
        do {
            result = ::flock(fd_.Get(), LOCK_EX);
        } while (result != 0 && errno == EINTR);
        locked_ = result == 0;
    }
    // Closing the descriptor releases the lock.

    bool Locked() const { return locked_; }
    int Fd() const { return fd_.Get(); }

  private:
    Descriptor fd_;
    bool locked_ = false;
};

constexpr mode_t OwnerOnlyFileMode = 0600;

// Whether a write tightens the file to its owner alone, or keeps the mode it has.
enum class Secrecy { AsTheFileIs, OwnerOnly };

struct ExistingFile {
    bool exists = false;
    std::string content;
    struct stat info {};
};

// The file's current content and owner; nothing when it exists but cannot be read, since a
// rewrite would then lose what it holds.
std::optional<ExistingFile> ReadExisting(const std::string& path) {
    ExistingFile existing;
    Descriptor fd(OpenForReading(path));
    if (!fd.IsOpen()) {
        if (errno == ENOENT)
            return existing;
        return std::nullopt;
    }
    ReadFailure failure{};
    auto content = ReadAll(fd.Get(), existing.info, ReadEnd::AtEndOfFile, failure);
    if (!content) {
        if (failure == ReadFailure::TooLarge)
            ReportTooLarge(path, "the setting is not written");
        return std::nullopt;
    }
    existing.exists = true;
    existing.content = std::move(*content);
    return existing;
}

// ---- Replacing the file ----
//
// The new content goes into a file that only becomes visible under its final name: an
// unnamed file (O_TMPFILE) where the file system has them, else a file of one fixed name per
// profile file. Either gets its final mode before any byte is written, and is renamed over
// the old file only once it is on the disk. A write killed half-way leaves nothing behind
// with an unnamed file; with the fixed name it can leave that name, which the next write,
// under the same lock, removes and uses again.

std::string TemporaryName(const std::string& name) {
    return name + ".kestsss-write";
}

// The mode the new content gets: a new file is its owner's alone, since control.ini holds
// the stored password; an existing one keeps its mode, unless a secret is written to it.
mode_t FinalMode(const ExistingFile& existing, Secrecy secrecy) {
    if (secrecy == Secrecy::OwnerOnly || !existing.exists)
        return OwnerOnlyFileMode;
    return existing.info.st_mode & 07777;
}

// Ownership can only be kept by a privileged writer; the mode always is, with the set-id and
// sticky bits that the open's mode leaves out.
bool TakeOverOwnerAndMode(int fd, const ExistingFile& existing, Secrecy secrecy) {
    if (existing.exists) {
        [[maybe_unused]] const int ignored =
            ::fchown(fd, existing.info.st_uid, existing.info.st_gid);
    }
    return ::fchmod(fd, FinalMode(existing, secrecy)) == 0;
}

bool WriteAllAndSync(int fd, std::string_view content) {
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t count = ::write(fd, content.data() + written, content.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<size_t>(count);
    }
    return ::fsync(fd) == 0;
}

// An unnamed file in the directory with the content, synced; a closed descriptor when the
// file system has no unnamed files or the write failed (nothing is left then).
Descriptor WriteUnnamed(int directoryFd, std::string_view content, const ExistingFile& existing,
                        Secrecy secrecy) {
    Descriptor fd(
        ::openat(directoryFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, FinalMode(existing, secrecy)));
    if (fd.IsOpen() &&
        (!TakeOverOwnerAndMode(fd.Get(), existing, secrecy) || !WriteAllAndSync(fd.Get(), content)))
        fd.Close();
    return fd;
}

// The same through the one fixed temporary name, created for the owner alone and given its
// final mode before any byte is written.
bool WriteNamed(int directoryFd, const std::string& temporary, std::string_view content,
                const ExistingFile& existing, Secrecy secrecy) {
    Descriptor fd(::openat(directoryFd, temporary.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           OwnerOnlyFileMode));
    const bool written = fd.IsOpen() && TakeOverOwnerAndMode(fd.Get(), existing, secrecy) &&
                         WriteAllAndSync(fd.Get(), content);
    return fd.Close() && written;
}

// Where the last two calls of a replacement run (naming an unnamed file, renaming it over the
// old one): here, or in a vfork child that the caller waits for. A kill of the caller between
// the two calls leaves the temporary name behind, for the next write to take away; the
// child, which such a kill does not reach, goes on to the rename instead, and the directory
// stays locked until it has. A batch of writes finishes in the child, since what it leaves
// is all of them or none; a single write finishes here, and once its writer is gone nothing
// changes behind it.
enum class Finish { Here, BeyondAKill };

// Gives the finished file the temporary name when it is unnamed (`unnamedFd`, else -1) and
// renames it over `name`. In the child only those two calls run, on strings made before it.
bool NameAndRename(int unnamedFd, int directoryFd, const std::string& temporary,
                   const std::string& name, Finish finish) {
    const std::string self = "/proc/self/fd/" + std::to_string(unnamedFd);
    const auto nameAndRename = [&] {
        const bool named = unnamedFd < 0 || ::linkat(AT_FDCWD, self.c_str(), directoryFd,
                                                     temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
        return named && ::renameat(directoryFd, temporary.c_str(), directoryFd, name.c_str()) == 0;
    };
    const pid_t child = finish == Finish::BeyondAKill ? ::vfork() : -1;
    if (child == 0)
        ::_exit(nameAndRename() ? 0 : 1);
    if (child < 0)
        return nameAndRename();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Writes `content` and renames it over `path`, so that readers see either the old or the
// new file and a failure leaves the old one as it was. `path` is the links' target already,
// and `directoryFd` its directory, locked.
bool ReplaceFile(const std::string& path, std::string_view content, const ExistingFile& existing,
                 Secrecy secrecy, Finish finish, int directoryFd) {
    // A file its owner made read-only is not replaced, though the directory would allow it.
    if (existing.exists && ::access(path.c_str(), W_OK) != 0)
        return false;
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string temporary = TemporaryName(name);
    ::unlinkat(directoryFd, temporary.c_str(), 0);
    const Descriptor unnamed = WriteUnnamed(directoryFd, content, existing, secrecy);
    const bool written =
        unnamed.IsOpen() || WriteNamed(directoryFd, temporary, content, existing, secrecy);
    if (!written || !NameAndRename(unnamed.Get(), directoryFd, temporary, name, finish)) {
        ::unlinkat(directoryFd, temporary.c_str(), 0);
        return false;
    }
    ::fsync(directoryFd);
    return true;
}

}  // namespace

std::string ProfilePath(std::string_view file) {
    const std::string path = NamedPath(file);
    return FindFileIgnoringCase(path).value_or(path);
}

namespace {

int CopyProfileValue(std::string_view section, std::string_view key, std::string_view defaultValue,
                     char* buffer, int size, std::string_view file, profile_text::Quotes quotes) {
    if (buffer == nullptr || size <= 0)
        return 0;
    thread_local std::string named;
    NamedPathInto(named, file);
    const std::string& path = named;
    const std::optional<std::string> found = profile_cache::FindValue(
        path, section, key, quotes, [&path] { return ReadProfileText(path); });
    const std::string_view value = found ? std::string_view(*found) : defaultValue;
    const size_t count = std::min(value.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, value.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

}  // namespace

int GetPrivateProfileString(std::string_view section, std::string_view key,
                            std::string_view defaultValue, char* buffer, int size,
                            std::string_view file) {
    return CopyProfileValue(section, key, defaultValue, buffer, size, file,
                            profile_text::Quotes::Removed);
}

int GetPrivateProfileStringAsStored(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, char* buffer, int size,
                                    std::string_view file) {
    return CopyProfileValue(section, key, defaultValue, buffer, size, file,
                            profile_text::Quotes::Kept);
}

namespace {

// The file's text with every entry applied in order; nothing when the text would pass
// LargestProfileBytes on the way, where the same writes one by one would have stopped.
std::optional<std::string> WithEntries(std::string text, std::span<const ProfileEntry> entries,
                                       const std::string& path) {
    for (const ProfileEntry& entry : entries) {
        text = profile_text::WithEntry(text, entry.section, entry.key, entry.value);
        if (text.size() > LargestProfileBytes) {
            ReportTooLarge(path, "the setting is not written");
            return std::nullopt;
        }
    }
    return text;
}

int WriteProfileEntries(std::span<const ProfileEntry> entries, std::string_view file,
                        Secrecy secrecy, Finish finish) {
    if (file.empty())
        return 0;
    for (const ProfileEntry& entry : entries) {
        if (!profile_text::IsWritableEntry(entry.section, entry.key, entry.value))
            return 0;
    }
    if (!HasDirectory(file) && !EnsureWindowsDirectory())
        return 0;
    const std::optional<std::string> target = WritePath(file);
    if (!target)
        return 0;
    const DirectoryLock lock(DirectoryOf(*target));
    if (!lock.Locked())
        return 0;
    // Looked up again under the lock: another writer may have created the file meanwhile.
    const std::optional<std::string> path = WritePath(file);
    if (!path || DirectoryOf(*path) != DirectoryOf(*target))
        return 0;
    const auto existing = ReadExisting(*path);
    if (!existing)
        return 0;
    const std::optional<std::string> updated = WithEntries(existing->content, entries, *path);
    if (!updated)
        return 0;
    if (existing->exists && *updated == existing->content) {
        if (secrecy == Secrecy::OwnerOnly && (existing->info.st_mode & 07777) != OwnerOnlyFileMode)
            return ::chmod(path->c_str(), OwnerOnlyFileMode) == 0 ? 1 : 0;
        return 1;
    }
    return ReplaceFile(*path, *updated, *existing, secrecy, finish, lock.Fd()) ? 1 : 0;
}

int WriteProfileEntry(std::string_view section, std::string_view key, std::string_view value,
                      std::string_view file, Secrecy secrecy) {
    const ProfileEntry entry{section, key, value};
    return WriteProfileEntries(std::span(&entry, 1), file, secrecy, Finish::Here);
}

}  // namespace

int WritePrivateProfileString(std::string_view section, std::string_view key,
                              std::string_view value, std::string_view file) {
    return WriteProfileEntry(section, key, value, file, Secrecy::AsTheFileIs);
}

int WritePrivateProfileStrings(std::span<const ProfileEntry> entries, std::string_view file) {
    return WriteProfileEntries(entries, file, Secrecy::AsTheFileIs, Finish::BeyondAKill);
}

int WritePrivateProfileSecret(std::string_view section, std::string_view key,
                              std::string_view value, std::string_view file) {
    return WriteProfileEntry(section, key, value, file, Secrecy::OwnerOnly);
}

}  // namespace kestsss::platform
