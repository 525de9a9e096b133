// The programs the guard starts: savers, and the program run for one of the guard's tasks
// (guard_protocol's TaskVariable), for what the guard needs of the settings, the log and the
// stored password, which only the program knows.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestsss::guard {

// The guard's own environment with `variables` ("NAME=value") set in it, for a program it
// starts.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& variables);

// Starts `arguments` (the program's path first) with `environment`, with `input` (unless -1)
// as its standard input and `kept` (unless -1) left open for it; everything else the guard
// has open is closed on the exec. Its process id, or -1 when it could not be started.
pid_t StartProgram(std::vector<std::string> arguments, std::vector<std::string> environment,
                   int input = -1, int kept = -1);

// A descriptor that becomes readable when process `pid` (a child) ends; -1 when the kernel
// cannot give one.
int ProcessEndDescriptor(pid_t pid);

// Runs `program` for `task` with `input` on its standard input and waits for it, at most a
// few seconds; its exit status, or nothing when it did not end by itself in time.
std::optional<int> RunProgramTask(const std::string& program, const char* task,
                                  std::string_view input = {});

}  // namespace kestsss::guard
