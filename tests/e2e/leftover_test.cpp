// Nothing a run starts outlives it: with no session bus in the environment (an idle locker
// started from a bare X session, a host that passes none), a run starts no bus of its own
// (libdbus's autolaunch would leave a dbus-launch and a dbus-daemon behind each time), and
// every process that carries the run's environment is gone once the run has ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <ostream>
#include <sstream>
#include <thread>

#include "e2e/harness.h"
#include "e2e/process_table.h"

#include <X11/Xlib.h>

namespace kestsss::e2e {
namespace {

// A variable no other process has: whatever the run starts inherits it.
std::string Mark() {
    static int count = 0;
    return "KESTSSS_E2E_RUN=" + std::to_string(getpid()) + "-" + std::to_string(++count);
}

std::string Described(const std::vector<pid_t>& processes) {
    std::ostringstream text;
    for (const pid_t pid : processes) {
        text << "\n  " << pid << " " << CommandLineOf(pid);
    }
    return text.str();
}

// Waits for the processes that carry `mark` to go; those left, ended by the test.
std::vector<pid_t> LeftAfterEnd(const std::string& mark) {
    std::vector<pid_t> left;
    WaitUntil(
        [&] {
            left = ProcessesWith(mark);
            return left.empty();
        },
        3s);
    // Ended here, so that the machine is as before whatever the test finds.
    EndProcesses(left, 1s);
    return left;
}

enum class RunKind { Saver, ProtectedSaver, Hosted, Setup };

struct Kind {
    const char* name;
    RunKind kind;
};

void PrintTo(const Kind& kind, std::ostream* out) {
    *out << kind.name;
}

class RunLeavesNothing : public ::testing::TestWithParam<Kind> {};

TEST_P(RunLeavesNothing, BehindOnceItEnds) {
    SaverRun run;
    const std::string mark = Mark();
    run.SetVariable(mark.substr(0, mark.find('=')), mark.substr(mark.find('=') + 1));
    run.UnsetVariable("DBUS_SESSION_BUS_ADDRESS");
    run.Write({{"Speed", "5"}});
    std::vector<std::string> arguments{"/s"};
    Window host = 0;
    switch (GetParam().kind) {
        case RunKind::ProtectedSaver:
            run.Write({{"Speed", "5"}, {"PWProtected", "1"}});
            run.WriteStoredPassword(EncodedAbc);
            break;
        case RunKind::Hosted: {
            Display* d = run.X().Connection();
            host = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 423, 237, 0, 0, 0);
            XMapWindow(d, host);
            XSync(d, False);
            arguments = {"--window-id", std::to_string(host)};
            break;
        }
        case RunKind::Setup:
            arguments = {"/c"};
            break;
        case RunKind::Saver:
            break;
    }
    run.Start(arguments);
    if (GetParam().kind == RunKind::Setup) {
        ASSERT_TRUE(WaitUntil(
            [&] { return run.X().ShownWindowNamed("Kest's Screen Saver I v1.01").has_value(); },
            StartTimeout));
    } else {
        ASSERT_TRUE(FaceSeenMoving(run, 50ms, StartTimeout)) << "the run did not start";
    }
    // Long enough for anything the start set going (a bus, its services) to be there.
    std::this_thread::sleep_for(1s);
    const auto status = run.EndBy(SIGTERM, 3s);
    ASSERT_TRUE(status) << "still running after SIGTERM";
    const std::vector<pid_t> left = LeftAfterEnd(mark);
    EXPECT_TRUE(left.empty()) << "left behind by the run:" << Described(left);
}

INSTANTIATE_TEST_SUITE_P(Runs, RunLeavesNothing,
                         ::testing::Values(Kind{"Saver", RunKind::Saver},
                                           Kind{"ProtectedSaver", RunKind::ProtectedSaver},
                                           Kind{"Hosted", RunKind::Hosted},
                                           Kind{"Setup", RunKind::Setup}),
                         [](const auto& kind) { return std::string(kind.param.name); });

}  // namespace
}  // namespace kestsss::e2e
