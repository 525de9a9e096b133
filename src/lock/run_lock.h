// The one answer to "is this run a lock?": every part that treats a protected run apart from
// an unprotected one asks here (the guard's start, the signals, the input watch, the paths
// that fail closed), so that no value asks for the password on input while another part lets
// the run go without one. Which values make a lock is the settings table's lock row
// (IsLockValue, settings/setting_table.h).
#pragma once

namespace kestsss {

// Reads "PWProtected" now.
bool RunIsLocked();

}  // namespace kestsss
