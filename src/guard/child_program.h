// The programs the guard starts: savers, and the program run for one of the guard's tasks
// (guard_protocol's TaskVariable), for what the guard needs of the settings, the log and the
// stored password, which only the program knows.
#pragma once

#include <sys/types.h>

#include <chrono>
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

// How a program run for a task ended: its exit status when it exited by itself; nothing when
// a signal ended it (a crash, a kill) or its time ran out and the guard killed it.
struct TaskEnd {
    std::optional<int> exitStatus;
};

// A program run for one task while the guard's loop goes on: its end is watched through
// EndDescriptor in that loop, and it is killed once its time is up, so that a program that
// hangs costs the guard nothing but the answer.
class ProgramTask {
  public:
    ProgramTask() = default;
    ProgramTask(const ProgramTask&) = delete;
    ProgramTask& operator=(const ProgramTask&) = delete;
    // A program still running is killed and collected.
    ~ProgramTask();

    // Starts `program` for `task` with `input` on its standard input, in place of any task
    // started before. False when it could not be started.
    bool Start(const std::string& program, const char* task, std::string_view input = {});
    // Whether the task's end has yet to be told by Look.
    bool Awaited() const { return pid_ > 0 && !told_; }
    // Readable once the program has ended; -1 without one, or when the kernel gives none.
    int EndDescriptor() const { return ended_; }
    // How long the loop may wait before it must Look again.
    std::chrono::milliseconds LookWithin() const;
    // The task's end, once, when the program has ended or its time is up (it is killed
    // then); nothing before. A killed program is collected by a later look.
    std::optional<TaskEnd> Look();

  private:
    void Forget();

    pid_t pid_ = -1;
    int ended_ = -1;
    std::chrono::steady_clock::time_point deadline_{};
    bool told_ = false;
};

// Runs `program` for `task` with `input` on its standard input and waits for it, at most a
// few seconds; its exit status, or nothing when it did not end by itself in time.
std::optional<int> RunProgramTask(const std::string& program, const char* task,
                                  std::string_view input = {});

}  // namespace kestsss::guard
