// Stored file names were chosen on a desktop whose file names ignore case (and the setup
// stores them in lower case), so a name that does not exist as written is looked up again
// without regard to case, one path component at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestsss::platform {

// The path of an existing file or directory: `path` itself when it exists, else the first
// entry whose components match `path` without regard to case. Nothing when there is none.
std::optional<std::string> FindFileIgnoringCase(std::string_view path);

// Whether `path` names a regular file (not a directory, a device or a FIFO, which would
// fail or block when read).
bool IsRegularFile(const std::string& path);

// FindFileIgnoringCase for a regular file: nothing when the path found is something else.
std::optional<std::string> FindRegularFile(std::string_view path);

// The directory the running program was started from.
std::string ProgramDirectory();

// The directory holding the program's own file `fileName` (a sound, the help): the program's
// directory, or for an installed program its share/kestsss/ beside bin/. The program's
// directory when neither holds the file.
std::string ProgramFileDirectory(std::string_view fileName);

// The path of the program's helper program `helperName`: in the program's directory, or for
// an installed program in libexec/kestsss/ beside bin/.
std::string ProgramHelperPath(std::string_view helperName);

}  // namespace kestsss::platform
