// The guard's run: the screen held, the saver watched and started again, until the run ends.
#pragma once

#include <sys/types.h>

#include "guard/saver_process.h"

namespace kestsss::guard {

// More deaths than this within DeathWindow and the saver is not started again.
inline constexpr int MostRestarts = 5;
inline constexpr auto DeathWindow = std::chrono::seconds(60);

struct GuardStart {
    pid_t firstSaver = -1;
    int firstSocket = -1;
    SaverLaunch launch;
};

// Returns the exit status of the run: that of the saver whose run ended as it should, or 0
// when the guard's own prompt took the password or SIGTERM ended it there.
int RunGuard(const GuardStart& start);

}  // namespace kestsss::guard
