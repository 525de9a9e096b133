#include "lock/run_window.h"

#include <utility>

#include "lock/guard_link.h"

namespace kestsss::platform {
namespace {

unsigned long hostWindow = 0;

}  // namespace

void SetHostWindow(unsigned long window) {
    hostWindow = window;
}

bool RunsInHostWindow() {
    return hostWindow != 0;
}

unsigned long HostWindow() {
    return hostWindow;
}

unsigned long RunWindow() {
    return hostWindow != 0 ? hostWindow : GuardFrame();
}

void OnRunWindowChange(std::function<void()> changed) {
    // A host's window is never made again by the run: only the guard's frame changes.
    OnGuardFrameChange(std::move(changed));
}

}  // namespace kestsss::platform
