/*
 * One count of disabled blockers, shared by all instances, answers the query; construction,
 * SetEnabled and destruction keep it in step.
 */
#include "platform/reboot_blocker.h"

namespace kestsss::platform {
namespace {
int blockingCount = 0;
}

RebootBlocker::RebootBlocker() {
    ++blockingCount;
}

RebootBlocker::~RebootBlocker() {
    if (!enabled_) {
        --blockingCount;
    }
}

void RebootBlocker::SetEnabled(bool enabled) {
    // Setting the same value again must not count twice.
    if (enabled != enabled_) {
        blockingCount += enabled ? -1 : 1;
        enabled_ = enabled;
    }
}

bool RebootBlocker::RebootKeysBlocked() {
    return blockingCount > 0;
}

}  // namespace kestsss::platform
