// The last profile file read, kept with the values looked up in it, for as long as the file
// provably has not changed since: a settings read a hundred times a second then costs a look
// at a change watch instead of an open, a read and a parse of the whole file.
//
// Where the kernel tells of every change of the file (FileChangeWatch), the copy is trusted
// until a change is told; the watch is set before the file is read, so no change is missed.
// Elsewhere the copy is trusted only while the file's device, inode, size, modification and
// change times are as they were at the read (one stat a read), and only when its last change
// was at least SettledSeconds older than that read: a file system that keeps whole seconds
// (or two) could otherwise let a second edit within the same tick leave every time as it
// was. Anything else reads the file afresh.
//
// Each thread keeps its own copy: the step thread's read every tick then takes no lock.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "profile/profile_text.h"

namespace kestsss::platform::profile_cache {

// How much older than a read a file's last change must be for the read's copy to be kept.
inline constexpr long SettledSeconds = 2;

// The text of a file as one fresh read found it, with the status of the file that was read
// when that file is the one at the path asked for (not another name of it in other letter
// case, and not a missing file).
struct FreshRead {
    std::string text;
    std::optional<struct stat> status;
};

// The value of `key` in `section` of the profile file at `path`, as profile_text::FindValue
// finds it: from the kept copy when the file has not changed, else from `readFresh()`, whose
// result is then kept.
std::optional<std::string> FindValue(const std::string& path, std::string_view section,
                                     std::string_view key, profile_text::Quotes quotes,
                                     const std::function<FreshRead()>& readFresh);

}  // namespace kestsss::platform::profile_cache
