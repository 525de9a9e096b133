#include "lock/run_lock.h"

#include "settings/settings.h"

namespace kestsss {

bool IsLockValue(std::string_view protection) {
    return !protection.empty() && protection != "0";
}

bool RunIsLocked() {
    return IsLockValue(ReadSetting(key::PWProtected));
}

}  // namespace kestsss
