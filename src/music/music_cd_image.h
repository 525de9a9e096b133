// What may be handed to libcdio as a drive or disc image. libcdio opens and reads what it
// is given, and the data files a cue sheet names: a FIFO, a terminal or a socket among them
// would block it for ever.
#pragma once

#include <string>
#include <vector>

namespace kestsss::platform {

// Whether `path` is a block device, or a regular image file whose companion and named data
// files (those of a cue sheet or a cdrdao table of contents) are regular files where they
// exist. Looked at without blocking: an open with O_NONBLOCK, and stat.
bool IsDriveOrDiscImage(const std::string& path);

// The data files a cue sheet or table of contents names (after FILE or DATAFILE), as written.
std::vector<std::string> NamedDataFiles(const std::string& sheet);

}  // namespace kestsss::platform
