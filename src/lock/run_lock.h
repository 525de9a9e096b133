// The one answer to "is this run a lock?": every part that treats a protected run apart from
// an unprotected one asks here (the guard's start, the signals, the input watch, the paths
// that fail closed), so that no value asks for the password on input while another part lets
// the run go without one.
#pragma once

#include <string_view>

namespace kestsss {

// "PWProtected" as it was read: "0" or "" leave the run unprotected; any other text (a "1",
// a "2", a word) asks for the password, so the run is a lock.
bool IsLockValue(std::string_view protection);

// Reads "PWProtected" now.
bool RunIsLocked();

}  // namespace kestsss
