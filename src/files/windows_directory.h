// The Windows directory: where control.ini, the default log and the user's own sounds live.
#pragma once

#include <string>

namespace kestsss::platform {

// KESTSSS_WINDIR when set, else $XDG_CONFIG_HOME/kestsss (~/.config/kestsss). No trailing
// slash. The directory may not exist yet.
std::string GetWindowsDirectory();

// The same without a copy, for a read many times a second: valid until this thread's next
// call of either.
const std::string& WindowsDirectoryOfThisThread();

// Creates the Windows directory (and its parents) when it does not exist yet.
bool EnsureWindowsDirectory();

}  // namespace kestsss::platform
