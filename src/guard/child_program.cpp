#include "guard/child_program.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "lock/guard_protocol.h"

extern char** environ;

namespace kestsss::guard {
namespace {

// A task that has not ended by then is killed.
constexpr std::chrono::seconds TaskLimit{5};
// How often a task's end is looked for when the kernel gives no descriptor to watch it.
constexpr std::chrono::milliseconds UnwatchedLookInterval{10};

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

ProgramTask::~ProgramTask() {
    Forget();
}

void ProgramTask::Forget() {
    if (pid_ > 0) {
        // Killed, it ends at once: the wait is for the kernel to finish with it.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    if (ended_ >= 0) {
        close(ended_);
        ended_ = -1;
    }
}

bool ProgramTask::Start(const std::string& program, const char* task, std::string_view input) {
    Forget();
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t pid = StartProgram(
        {program}, EnvironmentWith({std::string(guard_protocol::TaskVariable) + "=" + task}),
        pipeEnds[0]);
    close(pipeEnds[0]);
    if (pid < 0) {
        close(pipeEnds[1]);
        return false;
    }
    // The input (a password) is far shorter than a pipe's buffer: the write does not wait.
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], input.data(), input.size());
    close(pipeEnds[1]);
    pid_ = pid;
    ended_ = ProcessEndDescriptor(pid);
    deadline_ = std::chrono::steady_clock::now() + TaskLimit;
    told_ = false;
    return true;
}

std::chrono::milliseconds ProgramTask::LookWithin() const {
    using std::chrono::milliseconds;
    if (pid_ <= 0) {
        return milliseconds::max();
    }
    milliseconds within = ended_ < 0 ? UnwatchedLookInterval : milliseconds::max();
    if (!told_) {
        const auto untilDeadline =
            std::chrono::ceil<milliseconds>(deadline_ - std::chrono::steady_clock::now());
        within = std::min(within, std::max(milliseconds(0), untilDeadline));
    }
    return within;
}

std::optional<TaskEnd> ProgramTask::Look() {
    if (pid_ <= 0) {
        return std::nullopt;
    }
    int status = 0;
    const pid_t collected = waitpid(pid_, &status, WNOHANG);
    if (collected > 0 || (collected < 0 && errno != EINTR)) {
        // Collected, or not the guard's child to collect (then it cannot answer either).
        const bool exited = collected == pid_ && WIFEXITED(status);
        const bool tell = !std::exchange(told_, true);
        pid_ = -1;
        Forget();
        if (!tell) {
            return std::nullopt;
        }
        return exited ? TaskEnd{WEXITSTATUS(status)} : TaskEnd{};
    }
    if (!told_ && std::chrono::steady_clock::now() >= deadline_) {
        // Out of time: killed now and answered as killed; its end is collected later, so
        // that a program slow to die does not hold the loop either.
        kill(pid_, SIGKILL);
        told_ = true;
        return TaskEnd{};
    }
    return std::nullopt;
}

std::optional<int> RunProgramTask(const std::string& program, const char* task,
                                  std::string_view input) {
    ProgramTask running;
    if (!running.Start(program, task, input)) {
        return std::nullopt;
    }
    for (;;) {
        pollfd watch{running.EndDescriptor(), POLLIN, 0};
        poll(&watch, 1, static_cast<int>(running.LookWithin().count()));
        if (const std::optional<TaskEnd> end = running.Look()) {
            return end->exitStatus;
        }
    }
}

}  // namespace kestsss::guard
