#include "profile/file_change_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace kestsss::platform {
namespace {

// File systems whose every change on this machine reaches an inotify watch; on any other the
// callers look at the file. Overlay is left out: a change of its lower or upper layer made
// beside the overlay reaches no watch on it.
constexpr std::array<unsigned long, 14> ReportingFileSystems{
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // XFS
    0x9123683E,  // Btrfs
    0x01021994,  // tmpfs
    0x858458F6,  // ramfs
    0xF2F52010,  // F2FS
    0x2FC12FC1,  // ZFS
    0xCA451A4E,  // bcachefs
    0x3153464A,  // JFS
    0x52654973,  // ReiserFS
    0x4D44,      // FAT
    0x2011BAB0,  // exFAT
    0x7366746E,  // NTFS
    0x482B,      // HFS+
};

bool Reports(const std::string& path) {
    struct statfs about {};
    if (::statfs(path.c_str(), &about) != 0) {
        return false;
    }
    const auto type = static_cast<unsigned long>(about.f_type);
    return std::find(ReportingFileSystems.begin(), ReportingFileSystems.end(), type) !=
           ReportingFileSystems.end();
}

// A directory of the path or the file itself, as the name in the path shows it.
bool Is(const std::string& path, mode_t kind) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == kind;
}

// The directories from the root down to the file's own, for a plain absolute path: none when
// the path names its file through "." or "..", or names none.
std::optional<std::vector<std::string>> DirectoriesOf(const std::string& path) {
    if (path.size() < 2 || path.front() != '/' || path.back() == '/') {
        return std::nullopt;
    }
    std::vector<std::string> directories{"/"};
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        directories.push_back(path.substr(0, slash));
    }
    for (size_t start = 1; start < path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part(path.data() + start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return std::nullopt;
        }
        start = end + 1;
    }
    return directories;
}

// What tells of a directory on the path: its own move or removal. A directory that holds the
// path is not empty, so nothing can be renamed over it or remove it but through such events.
constexpr std::uint32_t DirectoryOnPathEvents = IN_MOVE_SELF | IN_DELETE_SELF | IN_DONT_FOLLOW;
// In the file's own directory, also everything done to a name in it.
constexpr std::uint32_t OwnDirectoryEvents = DirectoryOnPathEvents | IN_MODIFY | IN_ATTRIB |
                                             IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                             IN_CREATE | IN_DELETE;
// On the file itself, also what is done to it through another name (a hard link elsewhere).
constexpr std::uint32_t FileEvents =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF | IN_DONT_FOLLOW;

}  // namespace

// The watches come first and the looks at the path after them: a directory or file changed
// into a link between the two is then either seen by the look or told by a watch.
std::optional<FileChangeWatch> FileChangeWatch::Start(const std::string& path) {
    const auto directories = DirectoriesOf(path);
    if (!directories) {
        return std::nullopt;
    }
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    FileChangeWatch watch(fd, path.substr(path.rfind('/') + 1));
    for (size_t i = 0; i < directories->size(); ++i) {
        const bool own = i + 1 == directories->size();
        const int added = ::inotify_add_watch(fd, (*directories)[i].c_str(),
                                              own ? OwnDirectoryEvents : DirectoryOnPathEvents);
        if (added < 0) {
            return std::nullopt;
        }
        if (own) {
            watch.directoryWatch_ = added;
        }
    }
    if (::inotify_add_watch(fd, path.c_str(), FileEvents) < 0 || !Is(path, S_IFREG)) {
        return std::nullopt;
    }
    for (const std::string& directory : *directories) {
        if (!Is(directory, S_IFDIR) || !Reports(directory)) {
            return std::nullopt;
        }
    }
    return watch;
}

FileChangeWatch::FileChangeWatch(FileChangeWatch&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      directoryWatch_(other.directoryWatch_),
      changed_(other.changed_) {}

FileChangeWatch& FileChangeWatch::operator=(FileChangeWatch&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        name_ = std::move(other.name_);
        directoryWatch_ = other.directoryWatch_;
        changed_ = other.changed_;
    }
    return *this;
}

FileChangeWatch::~FileChangeWatch() {
    Close();
}

void FileChangeWatch::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// Every queued event is read, so that an empty queue next time means nothing happened. An
// event in the file's directory about another name (the log beside it) changes nothing;
// any other (the file's own, a directory's move, a lost watch, an overflow) may.
bool FileChangeWatch::Changed() {
    alignas(inotify_event) char events[4096];
    while (!changed_ && fd_ >= 0) {
        const ssize_t count = ::read(fd_, events, sizeof events);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            changed_ = count == 0 || errno != EAGAIN;
            break;
        }
        for (ssize_t at = 0; at < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            const bool aboutAnother = event->wd == directoryWatch_ && event->len > 0 &&
                                      std::strcmp(event->name, name_.c_str()) != 0 &&
                                      (event->mask & IN_Q_OVERFLOW) == 0;
            changed_ = changed_ || !aboutAnother;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return changed_ || fd_ < 0;
}

}  // namespace kestsss::platform
