// The program run by the guard for one of its tasks (guard_protocol's TaskVariable): what the
// guard needs of the settings, the log and the stored password, which only the program knows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestsss::guard {

// Runs `program` for `task` with `input` on its standard input and waits for it, at most a
// few seconds; its exit status, or nothing when it did not end by itself in time.
// The guard's own environment with `variables` ("NAME=value") set in it, for a program it
// starts.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& variables);

// What execve takes for `texts`: a pointer to each, then a null pointer.
std::vector<char*> ExecPointers(std::vector<std::string>& texts);

std::optional<int> RunProgramTask(const std::string& program, const char* task,
                                  std::string_view input = {});

}  // namespace kestsss::guard
