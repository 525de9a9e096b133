// A termination signal ends the program whatever its user-interface thread is doing: the
// handler runs there when that thread is free, and the signal thread ends the process
// itself when it is not. Each case is a child process, ended by a real signal.
#include "program/program_end.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <csignal>
#include <thread>

namespace kestsss::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the handler's exit code is: only the handler on the user-interface thread gives it.
constexpr int HandlerExitCode = 7;

enum class UserInterface { Free, Busy };

struct Ending {
    int exitCode = -1;
    Clock::duration afterSignal{};
};

// Starts a child whose user-interface thread, once the handler is set (with `terminal`),
// either runs its event loop or sleeps for ten seconds; its id once it is ready.
pid_t StartChild(UserInterface userInterface, TerminalSignals terminal) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        int argc = 1;
        char name[] = "program_end_test";
        char* argv[] = {name, nullptr};
        QCoreApplication application(argc, argv);
        OnTerminationSignal([] { _exit(HandlerExitCode); }, terminal);
        [[maybe_unused]] const ssize_t written = write(ready[1], "r", 1);
        if (userInterface == UserInterface::Busy)
            std::this_thread::sleep_for(10s);
        else
            QCoreApplication::exec();
        _exit(1);
    }
    // Only the child holds the writing end now: a child that dies before it is ready ends
    // the read at once, and the test fails then rather than at its timeout.
    close(ready[1]);
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1) << "the child died before it was ready";
    close(ready[0]);
    return child;
}

// Sends `signal` to `child` and waits for its end.
Ending EndBy(pid_t child, int signal) {
    const auto sent = Clock::now();
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Clock::now() - sent};
}

Ending EndChildBySignal(UserInterface userInterface) {
    return EndBy(StartChild(userInterface, TerminalSignals::End), SIGTERM);
}

// Whether `child` is still running `wait` after `signal`.
bool SurvivesSignal(pid_t child, int signal, std::chrono::milliseconds wait) {
    kill(child, signal);
    std::this_thread::sleep_for(wait);
    int status = 0;
    return waitpid(child, &status, WNOHANG) == 0;
}

TEST(TerminationSignal, RunsTheHandlerOnAFreeUserInterfaceThread) {
    const Ending ending = EndChildBySignal(UserInterface::Free);
    EXPECT_EQ(ending.exitCode, HandlerExitCode);
    EXPECT_LT(ending.afterSignal, 200ms);
}

TEST(TerminationSignal, EndsTheProgramWithinItsBoundWhenTheUserInterfaceThreadIsBusy) {
    const Ending ending = EndChildBySignal(UserInterface::Busy);
    EXPECT_EQ(ending.exitCode, 0);
    // The bound is 200 ms; a loaded test machine gets some slack.
    EXPECT_LT(ending.afterSignal, 300ms)
        << std::chrono::duration_cast<std::chrono::milliseconds>(ending.afterSignal).count();
    EXPECT_GT(ending.afterSignal, 100ms) << "the user-interface thread had no time of its own";
}

struct TerminalCase {
    int signal;
    TerminalSignals terminal;
    bool ends;
};

class TerminalSignal : public ::testing::TestWithParam<TerminalCase> {};

// SIGINT and SIGHUP end the program only when they are not ignored; SIGTERM still ends one
// that ignores them, by its handler.
TEST_P(TerminalSignal, EndsTheProgramOnlyWhenNotIgnored) {
    const TerminalCase& c = GetParam();
    const pid_t child = StartChild(UserInterface::Free, c.terminal);
    const bool survived = SurvivesSignal(child, c.signal, 300ms);
    EXPECT_EQ(survived, !c.ends) << strsignal(c.signal);
    if (survived) {
        EXPECT_EQ(EndBy(child, SIGTERM).exitCode, HandlerExitCode);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalSignal,
                         ::testing::Values(TerminalCase{SIGINT, TerminalSignals::End, true},
                                           TerminalCase{SIGHUP, TerminalSignals::End, true},
                                           TerminalCase{SIGINT, TerminalSignals::Ignored, false},
                                           TerminalCase{SIGHUP, TerminalSignals::Ignored, false},
                                           TerminalCase{SIGTERM, TerminalSignals::Ignored, true}),
                         [](const auto& testCase) {
                             return std::string(sigabbrev_np(testCase.param.signal)) +
                                    (testCase.param.terminal == TerminalSignals::End ? "_End"
                                                                                     : "_Ignored");
                         });

}  // namespace
}  // namespace kestsss::platform
