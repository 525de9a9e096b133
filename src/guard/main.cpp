// kestsss-guard: holds a protected run's screen while its saver lives, and whenever the
// saver dies. Started by kestsss in place of itself:
//   kestsss-guard SAVER-PID SOCKET PROGRAM [ARGUMENT...]
// SAVER-PID is the saver that kestsss forked, SOCKET the guard's end of their socket pair,
// PROGRAM and its arguments what starts a saver again.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "guard/guard_run.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("kestsss-guard: started by kestsss only\n", stderr);
        return 1;
    }
    kestsss::guard::GuardStart start;
    start.firstSaver = static_cast<pid_t>(std::atol(argv[1]));
    start.firstSocket = std::atoi(argv[2]);
    start.launch.program = argv[3];
    for (int i = 4; i < argc; ++i) {
        start.launch.arguments.emplace_back(argv[i]);
    }
    return kestsss::guard::RunGuard(start);
}
