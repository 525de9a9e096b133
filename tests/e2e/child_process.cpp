/*
 * Starts a program by fork and exec and follows it to its end by polling waitpid. The constructor
 * prepares all strings, forks, and lets the child redirect its descriptors before it becomes the
 * program. WaitForExit is the one place that reaps the child and stores its status; Running, the
 * destructor and RunToEnd all rely on it.
 */
#include "e2e/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kestsss::e2e {
namespace {

constexpr auto ReapInterval = std::chrono::milliseconds(5);

// The pointers lead into `texts`, which must stay alive and unchanged while they are used.
std::vector<char*> NullTerminated(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Runs in the forked child: only calls that are safe between fork and exec.
[[noreturn]] void BecomeChild(const char* program, char* const* argv, char* const* envp,
                              const char* output, const char* errors, const char* directory,
                              int passed) {
    // The child dies with the test that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Without an error file, stderr shares stdout's open file and its offset, so the two
    // interleave instead of overwriting each other.
    const int err = errors[0] != '\0' ? open(errors, O_WRONLY | O_CREAT | O_TRUNC, 0644) : out;
    if (in < 0 || out < 0 || err < 0) {
        _exit(126);
    }
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Done after descriptors 0 to 2 are in place: one of the files just opened may itself be
    // number 3, which dup2 would replace.
    if (passed >= 0) {
        if (passed == 3) {
            // dup2 of 3 onto itself would change nothing, so a close-on-exec flag is cleared by
            // hand; a real dup2 gives a copy without it.
            fcntl(3, F_SETFD, 0);
        } else {
            dup2(passed, 3);
        }
    }
    if (directory[0] != '\0' && chdir(directory) != 0) {
        _exit(126);
    }
    execvpe(program, argv, envp);
    // _exit skips the exit handlers and stdio buffers copied from the test program. Code 127 means
    // the program could not be started, 126 that the setup before it failed.
    _exit(127);
}

}  // namespace

std::string Describe(const ExitStatus& status) {
    return status.exited ? "exit code " + std::to_string(status.code)
                         : "killed by signal " + std::to_string(status.signal) + " (" +
                               strsignal(status.signal) + ")";
}

std::vector<std::string> InheritedEnvironment(const std::vector<std::string>& without) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Whole names are compared, so leaving out HOME does not also drop a variable such as
        // HOMEPAGE.
        const std::string name = text.substr(0, text.find('='));
        bool dropped = false;
        for (const std::string& unwanted : without) {
            dropped = dropped || name == unwanted;
        }
        if (!dropped) {
            environment.push_back(text);
        }
    }
    return environment;
}

// Whatever allocates memory is built before the fork, as another thread may hold the allocator's
// lock at that moment and the child would wait for it forever. `arguments` must hold at least the
// program. Fork from a thread that outlives the child: Linux sends the parent-death signal when
// the forking thread ends.
ChildProcess::ChildProcess(const ChildOptions& options) {
    std::vector<std::string> arguments = options.arguments;
    std::vector<std::string> environment = options.environment;
    const std::vector<char*> argv = NullTerminated(arguments);
    const std::vector<char*> envp = NullTerminated(environment);
    const std::string output =
        options.outputFile.empty() ? std::string("/dev/null") : options.outputFile.string();
    const std::string errors = options.errorFile.string();
    const std::string directory = options.workingDirectory.string();
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed: " + std::string(strerror(errno)));
    }
    if (pid_ == 0) {
        BecomeChild(argv[0], argv.data(), envp.data(), output.c_str(), errors.c_str(),
                    directory.c_str(), options.passedDescriptor);
    }
}

ChildProcess::~ChildProcess() {
    if (Running()) {
        Signal(SIGKILL);
        WaitForExit(std::chrono::seconds(5));
    }
}

void ChildProcess::Signal(int signal) const {
    // With a pid of -1, kill would signal every process this user may signal.
    if (pid_ > 0) {
        kill(pid_, signal);
    }
}

// waitpid reports an ended child only once, so the status is kept and later calls return it at
// once. The child is looked at before the clock, which makes a timeout of 0 a single check without
// sleeping, as Running uses it.
std::optional<ExitStatus> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
        int raw = 0;
        const pid_t reaped = waitpid(pid_, &raw, WNOHANG);
        if (reaped == pid_) {
            status_ = WIFEXITED(raw) ? ExitStatus{true, WEXITSTATUS(raw), 0}
                                     : ExitStatus{false, 0, WTERMSIG(raw)};
        } else if (reaped < 0 || std::chrono::steady_clock::now() >= deadline) {
            break;
        } else {
            std::this_thread::sleep_for(ReapInterval);
        }
    }
    return status_;
}

bool ChildProcess::Running() {
    return pid_ > 0 && !WaitForExit(std::chrono::milliseconds(0));
}

std::optional<ExitStatus> RunToEnd(const ChildOptions& options, std::chrono::milliseconds timeout) {
    ChildProcess child(options);
    return child.WaitForExit(timeout);
}

}  // namespace kestsss::e2e
