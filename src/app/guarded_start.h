// What a protected run's guard needs of the program: the hand-over at the start of the run,
// and the tasks the guard runs the program for.
#pragma once

#include <optional>
#include <string_view>

namespace kestsss {

// A protected saver run (argument text of the saver, RunIsLocked) that its guard has not
// started hands itself over to a guard before anything else happens; the process goes on as
// the saver. Any other start goes on as it is.
void HandProtectedRunToGuard(std::string_view argumentText, char** argv);

// The exit status of the guard's task that the environment names, done now; nothing when
// it names none.
std::optional<int> RunGuardTask();

}  // namespace kestsss
