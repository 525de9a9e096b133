// A program the tests start: forked, its output sent to a file, its end awaited with a
// deadline. A child left running when its owner goes is killed, so no test leaves an X
// server or a saver behind, not even when the test program itself dies.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestsss::e2e {

struct ExitStatus {
    bool exited = false;  // ended by exit(); otherwise killed by `signal`
    int code = 0;
    int signal = 0;
};

std::string Describe(const ExitStatus& status);

// The environment of this process, less the variables named.
std::vector<std::string> InheritedEnvironment(const std::vector<std::string>& without);

struct ChildOptions {
    std::vector<std::string> arguments;  // arguments[0] is the program, looked up on PATH
    std::vector<std::string> environment;
    std::filesystem::path outputFile;  // stdout, and stderr too unless errorFile is
                                       // given; /dev/null when empty
    std::filesystem::path errorFile;
    std::filesystem::path workingDirectory;  // this process's when empty
    int passedDescriptor = -1;               // handed to the child as descriptor 3
};

class ChildProcess {
  public:
    explicit ChildProcess(const ChildOptions& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    void Signal(int signal) const;
    // The exit status once the child has ended within `timeout`, else nothing.
    std::optional<ExitStatus> WaitForExit(std::chrono::milliseconds timeout);
    bool Running();

  private:
    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
};

// Runs a program to its end; nothing when it does not end within `timeout` (it is killed).
std::optional<ExitStatus> RunToEnd(const ChildOptions& options, std::chrono::milliseconds timeout);

}  // namespace kestsss::e2e
