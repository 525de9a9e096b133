// Whether a file may have changed, told by the kernel without a look at the file: a read that
// asks first sees every change made before it, at the cost of one read of an empty inotify
// queue instead of a walk of the file's path.
//
// The kernel queues an inotify event before the call that changed the file returns, for
// changes made through this machine's file systems. It cannot tell of changes that another
// machine or a user-space server makes (NFS, CIFS, FUSE and the like), nor follow a path
// through symbolic links: Start gives no watch for such a file, and its callers look at the
// file itself instead.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace kestsss::platform {

class FileChangeWatch {
  public:
    // A watch on the regular file at the absolute path `path`, set before the file is read:
    // every change from now on counts. Nothing when the kernel cannot tell of every change.
    static std::optional<FileChangeWatch> Start(const std::string& path);

    FileChangeWatch(FileChangeWatch&& other) noexcept;
    FileChangeWatch& operator=(FileChangeWatch&& other) noexcept;
    FileChangeWatch(const FileChangeWatch&) = delete;
    FileChangeWatch& operator=(const FileChangeWatch&) = delete;
    ~FileChangeWatch();

    // Whether the file's content, mode or name, or the name of a directory on its path, may
    // have changed since Start; once it has, always.
    bool Changed();

  private:
    FileChangeWatch(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    void Close();

    int fd_ = -1;
    // The file's name in its directory, whose events are about it; others are not.
    std::string name_;
    int directoryWatch_ = -1;
    bool changed_ = false;
};

}  // namespace kestsss::platform
