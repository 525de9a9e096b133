#include "guard/child_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/guard_protocol.h"

extern char** environ;

namespace kestsss::guard {
namespace {

// A task that has not ended by then is ended.
constexpr int TaskLimitMilliseconds = 5000;

// What execve takes for `texts`: a pointer to each, then a null pointer.
std::vector<char*> ExecPointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& variables) {
    const auto setHere = [&](const std::string& entry) {
        for (const std::string& variable : variables) {
            const std::size_t nameEnd = variable.find('=') + 1;
            if (entry.compare(0, nameEnd, variable, 0, nameEnd) == 0) {
                return true;
            }
        }
        return false;
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!setHere(*entry)) {
            environment.emplace_back(*entry);
        }
    }
    environment.insert(environment.end(), variables.begin(), variables.end());
    return environment;
}

pid_t StartProgram(std::vector<std::string> arguments, std::vector<std::string> environment,
                   int input, int kept) {
    // Everything the child needs is made before the fork: it only execs.
    std::vector<char*> argumentPointers = ExecPointers(arguments);
    std::vector<char*> environmentPointers = ExecPointers(environment);
    const pid_t pid = fork();
    if (pid == 0) {
        if (input >= 0) {
            dup2(input, STDIN_FILENO);
        }
        if (kept >= 0) {
            fcntl(kept, F_SETFD, 0);
        }
        execve(argumentPointers[0], argumentPointers.data(), environmentPointers.data());
        _exit(127);
    }
    return pid;
}

int ProcessEndDescriptor(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

std::optional<int> RunProgramTask(const std::string& program, const char* task,
                                  std::string_view input) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const pid_t pid = StartProgram(
        {program}, EnvironmentWith({std::string(guard_protocol::TaskVariable) + "=" + task}),
        pipeEnds[0]);
    close(pipeEnds[0]);
    if (pid < 0) {
        close(pipeEnds[1]);
        return std::nullopt;
    }
    // The input (a password) is far shorter than a pipe's buffer: the write does not wait.
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], input.data(), input.size());
    close(pipeEnds[1]);
    const int ended = ProcessEndDescriptor(pid);
    pollfd watch{ended, POLLIN, 0};
    const bool inTime = ended >= 0 && poll(&watch, 1, TaskLimitMilliseconds) == 1;
    if (!inTime) {
        kill(pid, SIGKILL);
    }
    if (ended >= 0) {
        close(ended);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!inTime || !WIFEXITED(status)) {
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

}  // namespace kestsss::guard
