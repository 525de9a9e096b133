/*
 * Passes the setting's current value to IsLockValue and keeps no copy.
 */
#include "lock/run_lock.h"

#include "settings/setting_table.h"

namespace kestsss {

bool RunIsLocked() {
    return IsLockValue(ReadSetting(setting::PWProtected));
}

}  // namespace kestsss
