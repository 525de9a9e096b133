#include "platform/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/file_lookup.h"
#include "platform/profile_text.h"
#include "platform/windows_directory.h"

namespace kestsss::platform {
namespace {

bool HasDirectory(std::string_view file) {
    return file.find('/') != std::string_view::npos;
}

// The file's path as named, before any lookup: a name without a directory lies in the
// Windows directory.
std::string NamedPath(std::string_view file) {
    if (HasDirectory(file))
        return std::string(file);
    return (std::filesystem::path(GetWindowsDirectory()) / file).string();
}

std::string DirectoryOf(const std::string& path) {
    const std::filesystem::path directory = std::filesystem::path(path).parent_path();
    return directory.empty() ? "." : directory.string();
}

// A file descriptor that closes itself.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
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

// How a read of the whole file may end: a settings read, a hundred times a second, trusts a
// short read to mean the end, as it does for local files; the read before a rewrite reads
// on to the end, so that a file system that reads short (FUSE, NFS) cannot make the rewrite
// drop the keys past the cut.
enum class ReadEnd { AtShortRead, AtEndOfFile };

// The whole content of an open regular file, with its status in `info`; nothing when it
// cannot be read.
std::optional<std::string> ReadAll(int fd, struct stat& info, ReadEnd end) {
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    std::string content;
    content.resize(static_cast<size_t>(info.st_size) + 1);
    size_t used = 0;
    for (;;) {
        if (used == content.size())
            content.resize(content.size() * 2);
        const ssize_t count = ::read(fd, content.data() + used, content.size() - used);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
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

// The text of a profile file, "" when it does not exist or cannot be read. The name as
// written is tried first, so the usual read costs one open.
std::string ReadProfileText(std::string_view file) {
    const std::string direct = NamedPath(file);
    Descriptor fd(OpenForReading(direct));
    if (!fd.IsOpen() && errno == ENOENT) {
        if (auto found = FindFileIgnoringCase(direct))
            fd = Descriptor(OpenForReading(*found));
    }
    if (!fd.IsOpen())
        return {};
    struct stat info {};
    return ReadAll(fd.Get(), info, ReadEnd::AtShortRead).value_or(std::string{});
}

// Where a write goes: the existing file of that name in any letter case, through a symbolic
// link to its target, or the name as given.
std::string WritePath(std::string_view file) {
    std::string path = ProfilePath(file);
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        std::error_code error;
        const auto target = std::filesystem::canonical(path, error);
        if (!error)
            path = target.string();
    }
    return path;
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
    auto content = ReadAll(fd.Get(), existing.info, ReadEnd::AtEndOfFile);
    if (!content)
        return std::nullopt;
    existing.exists = true;
    existing.content = std::move(*content);
    return existing;
}

// The name of `path` for Qt; nothing when Qt cannot spell it byte for byte (a name that is
// not UTF-8), since the file written would then be another one.
std::optional<QString> QtFileName(const std::string& path) {
    const QByteArray bytes = QByteArray::fromStdString(path);
    QString name = QFile::decodeName(bytes);
    if (QFile::encodeName(name) != bytes)
        return std::nullopt;
    return name;
}

// Writes `content` to a new file beside `path` and renames it over `path` (QSaveFile), so
// that readers see either the old or the new file and a failure leaves the old one as it was.
// `path` is the link's target already: QSaveFile would follow a symbolic link as well, but
// the lock must be taken in the target's directory before.
// The mode a rewritten file gets: a new file is its owner's alone, since control.ini holds
// the stored password; an existing one keeps its mode, unless a secret is written to it.
mode_t ModeAfterWrite(const ExistingFile& existing, Secrecy secrecy) {
    if (secrecy == Secrecy::OwnerOnly || !existing.exists)
        return OwnerOnlyFileMode;
    return existing.info.st_mode & 07777;
}

bool ReplaceFile(const std::string& path, std::string_view content, const ExistingFile& existing,
                 Secrecy secrecy, int directoryFd) {
    const std::optional<QString> name = QtFileName(path);
    if (!name)
        return false;
    QSaveFile file(*name);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto size = static_cast<qint64>(content.size());
    // QSaveFile notices a failed write but not a failed flush of its buffer at the commit:
    // flushing first makes a full disk fail here.
    bool written = file.write(content.data(), size) == size && file.flush();
    if (written && existing.exists) {
        // Ownership can only be kept by a privileged writer.
        [[maybe_unused]] const int ignored =
            ::fchown(file.handle(), existing.info.st_uid, existing.info.st_gid);
    }
    // Set on the temporary file before it takes the name: no moment shows the content under
    // a wider mode. fchmod also sets the bits that Qt's permissions leave out.
    written = written && ::fchmod(file.handle(), ModeAfterWrite(existing, secrecy)) == 0;
    // QSaveFile syncs without looking at the result: a file the disk did not take in full
    // must not replace the old one.
    written = written && ::fsync(file.handle()) == 0;
    if (!written)
        file.cancelWriting();
    if (!file.commit())
        return false;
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
    const std::string text = ReadProfileText(file);
    const std::string_view value =
        profile_text::FindValue(text, section, key, quotes).value_or(defaultValue);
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

int WriteProfileEntry(std::string_view section, std::string_view key, std::string_view value,
                      std::string_view file, Secrecy secrecy) {
    if (file.empty() || !profile_text::IsWritableEntry(section, key, value))
        return 0;
    if (!HasDirectory(file) && !EnsureWindowsDirectory())
        return 0;
    const DirectoryLock lock(DirectoryOf(WritePath(file)));
    if (!lock.Locked())
        return 0;
    // Looked up again under the lock: another writer may have created the file meanwhile.
    const std::string path = WritePath(file);
    const auto existing = ReadExisting(path);
    if (!existing)
        return 0;
    const std::string updated = profile_text::WithEntry(existing->content, section, key, value);
    if (existing->exists && updated == existing->content) {
        if (secrecy == Secrecy::OwnerOnly && (existing->info.st_mode & 07777) != OwnerOnlyFileMode)
            return ::chmod(path.c_str(), OwnerOnlyFileMode) == 0 ? 1 : 0;
        return 1;
    }
    return ReplaceFile(path, updated, *existing, secrecy, lock.Fd()) ? 1 : 0;
}

}  // namespace

int WritePrivateProfileString(std::string_view section, std::string_view key,
                              std::string_view value, std::string_view file) {
    return WriteProfileEntry(section, key, value, file, Secrecy::AsTheFileIs);
}

int WritePrivateProfileSecret(std::string_view section, std::string_view key,
                              std::string_view value, std::string_view file) {
    return WriteProfileEntry(section, key, value, file, Secrecy::OwnerOnly);
}

}  // namespace kestsss::platform
