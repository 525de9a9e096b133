// The machine's process table as the tests look at it: which processes carry a variable the
// test gave them (what a program starts inherits its environment), which descend from one,
// and ending those a test left.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace kestsss::e2e {

// The live processes (no zombies) whose environment holds exactly `assignment`
// ("NAME=VALUE"), this one left out.
std::vector<pid_t> ProcessesWith(const std::string& assignment);

// The live processes below `parent`, children's children included.
std::vector<pid_t> Descendants(pid_t parent);

// The process's program name (its comm), "" when it is gone.
std::string ProcessName(pid_t pid);

// The command line of a live process, its arguments joined by blanks.
std::string CommandLineOf(pid_t pid);

// Whether `pid` is a process that runs or sleeps (no zombie, not gone).
bool ProcessAlive(pid_t pid);

// Asks each of `processes` to end (SIGTERM), and kills those still alive after `grace`.
void EndProcesses(const std::vector<pid_t>& processes, std::chrono::milliseconds grace);

}  // namespace kestsss::e2e
