// A protected run whose saver process dies, the way a fault, an out-of-memory kill, xkill or
// another program of the user ends it: the guard keeps the screen black and grabbed and
// starts the saver again, so that nothing of the desktop shows and no key reaches it, and
// the right password still ends the run. A saver that dies more than five times in a minute
// leaves the guard's own prompt, which takes the password; a check of it that crashes, is
// killed or hangs refuses it, and the guard goes on guarding meanwhile. Under openbox and under
// no window manager, with a window behind the run that records every key and click it gets.
#include <gtest/gtest.h>
#include <signal.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>

#include "e2e/desktop_clients.h"
#include "e2e/harness.h"

namespace kestsss::e2e {
namespace {

constexpr char PromptCaption[] = "Okay, buddy, what's the magic word?  (You have 1 min.)";
constexpr std::chrono::microseconds ScreenshotInterval = 10ms;
constexpr std::chrono::microseconds ProbeInterval = 1ms;
// A new saver shows within this time of the old one's death, a stopped one's 2 s included.
constexpr auto RestartTimeout = 8s;
constexpr std::uint32_t OrangePixel = 0xFF8000;
constexpr Rgb PromptGrey{0xC0, 0xC0, 0xC0};
constexpr char GuardWindowName[] = "kestsss guard";

// A thread that looks at the X server again and again through a connection of its own,
// until it is stopped.
class ServerWatch {
  public:
    explicit ServerWatch(const XServer& server)
        : display_(XOpenDisplay(server.DisplayName().c_str())) {}
    virtual ~ServerWatch() = default;
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;

    void Stop() {
        running_ = false;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (display_ != nullptr) {
            XCloseDisplay(display_);
            display_ = nullptr;
        }
    }

  protected:
    // Starts the looks: from the constructor of the watch that makes them.
    void Begin(std::chrono::microseconds interval) {
        thread_ = std::thread([this, interval] {
            while (running_ && display_ != nullptr) {
                Look(display_);
                std::this_thread::sleep_for(interval);
            }
        });
    }
    virtual void Look(Display* display) = 0;

  private:
    Display* display_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

// Screenshots of the whole screen every 10 ms: the most pixels of the recorder's window seen
// in one.
class DesktopWatch : public ServerWatch {
  public:
    explicit DesktopWatch(const XServer& server) : ServerWatch(server), size_(server.Size()) {
        Begin(ScreenshotInterval);
    }
    ~DesktopWatch() override { Stop(); }

    int StopAndTellMostSeen() {
        Stop();
        return mostSeen_;
    }
    int Screenshots() const { return screenshots_; }

  private:
    void Look(Display* display) override {
        XImage* image =
            XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(size_.width),
                      static_cast<unsigned>(size_.height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return;
        }
        int seen = 0;
        for (int y = 0; y < size_.height; ++y) {
            for (int x = 0; x < size_.width; ++x) {
                seen += (XGetPixel(image, x, y) & 0xFFFFFF) == OrangePixel ? 1 : 0;
            }
        }
        XDestroyImage(image);
        mostSeen_ = std::max(mostSeen_.load(), seen);
        ++screenshots_;
    }

    ScreenSize size_;
    std::atomic<int> mostSeen_{0};
    std::atomic<int> screenshots_{0};
};

// Tries for the keyboard and the pointer every millisecond, as a program waiting for its
// chance would, and lets go at once: the moments nobody held them.
class GrabProbe : public ServerWatch {
  public:
    explicit GrabProbe(const XServer& server) : ServerWatch(server) { Begin(ProbeInterval); }
    ~GrabProbe() override { Stop(); }

    // The longest stretch of tries that got a grab one after another: from the first of them
    // to one try past the last. Once stopped.
    std::chrono::microseconds LongestGap() const {
        std::chrono::microseconds longest{0};
        for (std::size_t first = 0; first < free_.size();) {
            std::size_t last = first;
            while (last + 1 < free_.size() && free_[last + 1] - free_[last] < 5 * ProbeInterval) {
                ++last;
            }
            longest = std::max(longest, std::chrono::duration_cast<std::chrono::microseconds>(
                                            free_[last] - free_[first] + ProbeInterval));
            first = last + 1;
        }
        return longest;
    }

  private:
    void Look(Display* display) override {
        const Window root = DefaultRootWindow(display);
        const int keyboard =
            XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        const int pointer = XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync,
                                         GrabModeAsync, None, None, CurrentTime);
        if (keyboard == GrabSuccess || pointer == GrabSuccess) {
            free_.push_back(std::chrono::steady_clock::now());
            XUngrabKeyboard(display, CurrentTime);
            XUngrabPointer(display, CurrentTime);
            XSync(display, False);
        }
    }

    std::vector<std::chrono::steady_clock::time_point> free_;
};

// The longest gap seen in any test, for the report at the end.
std::chrono::microseconds& LongestGapOfAll() {
    static std::chrono::microseconds longest{0};
    return longest;
}

// The desktop's encoding of the password "a b", as EncodePassword gives it.
constexpr char EncodedASpaceB[] = "I\"j";

// A protected run whose password is "abc", or the one `encoded` stores, over the recorder,
// under a window manager or none.
class GuardedRun {
  public:
    explicit GuardedRun(WindowManagerKind kind, const char* encoded = EncodedAbc) : kind_(kind) {
        run_.Write({{"Speed", "5"},
                    {"Mute", "True"},
                    {"Time4Pic2", "0.1"},
                    {"Keep Log", "True"},
                    {"PWProtected", "1"}});
        run_.WriteStoredPassword(encoded);
    }

    SaverRun& Run() { return run_; }
    XServer& X() { return run_.X(); }
    DesktopClient& Recorder() { return desktop_.Recorder(); }
    pid_t Guard() { return run_.Saver().Pid(); }

    void Start() {
        ASSERT_NO_FATAL_FAILURE(desktop_.Prepare(X(), kind_, run_.Scratch()));
        ASSERT_NO_FATAL_FAILURE(StartLockedRun(run_));
        saver_ = SaverOf(Guard());
        ASSERT_TRUE(saver_) << "the guard has no saver";
    }

    pid_t Saver() const { return *saver_; }

    // Keys and clicks from the moment of a death until a new saver shows, which holds the
    // keyboard and the pointer again; false when none did in time.
    bool PressOnUntilRestarted() {
        const auto deadline = std::chrono::steady_clock::now() + RestartTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            run_.Input().Key("q");
            run_.Input().Click();
            const std::optional<pid_t> now = SaverOf(Guard());
            if (now && *now != *saver_ && run_.SaverWindow() && X().KeyboardGrabbedElsewhere() &&
                X().PointerGrabbedElsewhere()) {
                saver_ = now;
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    bool PromptShown() { return X().ShownWindowNamed(PromptCaption).has_value(); }

    // The right password ends the run: typed into the saver's prompt, emptied first of what
    // the keys during the restart typed into it.
    void Unlock() {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (run_.Saver().Running() && std::chrono::steady_clock::now() < deadline) {
            if (!PromptShown()) {
                run_.Input().Click();
                WaitUntil([&] { return PromptShown(); }, 3s);
                continue;
            }
            run_.Input().Command({"key", "--repeat", "20", "BackSpace"});
            run_.Input().Type("abc");
            run_.Input().Key("Return");
            run_.Saver().WaitForExit(1500ms);
        }
        const auto status = run_.Saver().WaitForExit(EndTimeout);
        ASSERT_TRUE(status) << "the right password did not end the run";
        EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    }

    std::string Log() const { return ReadWholeFile(run_.DefaultLogFile()).value_or(""); }

  private:
    SaverRun run_;
    WindowManagerKind kind_;
    TriedDesktop desktop_;
    std::optional<pid_t> saver_;
};

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

struct DeathCase {
    const char* name;
    void (*end)(GuardedRun&);
};

void SendSignal(GuardedRun& run, int signal) {
    ASSERT_EQ(kill(run.Saver(), signal), 0);
}

const DeathCase DeathCases[] = {
    {"Sigkill", [](GuardedRun& run) { SendSignal(run, SIGKILL); }},
    {"Sigsegv", [](GuardedRun& run) { SendSignal(run, SIGSEGV); }},
    {"Sigabrt", [](GuardedRun& run) { SendSignal(run, SIGABRT); }},
    // No sign of life: the guard takes it for dead after 2 s.
    {"Sigstop", [](GuardedRun& run) { SendSignal(run, SIGSTOP); }},
    {"Xkill",
     [](GuardedRun& run) {
         const std::optional<TopLevelWindow> window = run.Run().SaverWindow();
         ASSERT_TRUE(window);
         ASSERT_TRUE(RunOnDisplay(run.X(), {"xkill", "-id", std::to_string(window->id)}));
     }},
};

using DeathParam = std::tuple<WindowManagerKind, int>;

class SaverDeath : public ::testing::TestWithParam<DeathParam> {};

TEST_P(SaverDeath, LeavesTheDesktopUnseenAndDeafAndThePasswordEndsTheRun) {
    const auto [kind, index] = GetParam();
    GuardedRun run(kind);
    ASSERT_NO_FATAL_FAILURE(run.Start());
    DesktopWatch watch(run.X());
    GrabProbe probe(run.X());
    const pid_t dead = run.Saver();
    ASSERT_NO_FATAL_FAILURE(DeathCases[index].end(run));
    ASSERT_TRUE(run.PressOnUntilRestarted()) << "no new saver took over";
    std::this_thread::sleep_for(300ms);
    probe.Stop();
    const int screenshots = watch.Screenshots();
    EXPECT_EQ(watch.StopAndTellMostSeen(), 0) << "pixels of the desktop showed";
    EXPECT_GT(screenshots, 10);
    EXPECT_EQ(run.Recorder().Received(), "");
    EXPECT_NE(run.Saver(), dead);
    EXPECT_EQ(Count(run.Log(), "restarted after a fault"), 1u) << run.Log();
    const auto gap = probe.LongestGap();
    LongestGapOfAll() = std::max(LongestGapOfAll(), gap);
    std::cout << DeathCases[index].name << " under " << Name(kind)
              << ": longest time without a grab " << gap.count() << " us (so far in all cases "
              << LongestGapOfAll().count() << " us)\n";
    EXPECT_LT(gap, 20ms);
    run.Unlock();
    EXPECT_EQ(run.Recorder().Received(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Deaths, SaverDeath,
    ::testing::Combine(::testing::ValuesIn(EveryWindowManager),
                       ::testing::Range(0, static_cast<int>(std::size(DeathCases)))),
    [](const auto& testCase) {
        return Name(std::get<0>(testCase.param)) + "_" +
               DeathCases[std::get<1>(testCase.param)].name;
    });

// Another client kills the guard's connection (xkill of its window): the guard connects
// again and goes on guarding.
TEST(GuardWindowKilled, TheGuardComesBackAndStillStartsTheSaverAgain) {
    GuardedRun run(WindowManagerKind::Absent);
    ASSERT_NO_FATAL_FAILURE(run.Start());
    const auto guardWindow = run.X().FindWindow(GuardWindowName);
    ASSERT_TRUE(guardWindow) << "no window of the guard";
    DesktopWatch watch(run.X());
    ASSERT_TRUE(RunOnDisplay(run.X(), {"xkill", "-id", std::to_string(guardWindow->id)}));
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto window = run.X().FindWindow(GuardWindowName);
            return window && window->viewable;
        },
        2s))
        << "the guard's window did not come back";
    EXPECT_TRUE(run.Run().Saver().Running()) << "the guard ended";
    ASSERT_NO_FATAL_FAILURE(SendSignal(run, SIGKILL));
    ASSERT_TRUE(run.PressOnUntilRestarted()) << "no new saver took over";
    EXPECT_EQ(watch.StopAndTellMostSeen(), 0) << "pixels of the desktop showed";
    EXPECT_EQ(run.Recorder().Received(), "");
    run.Unlock();
}

// What another client did to the windows (any client may unmap, raise or destroy any window,
// or map one over all) may show the desktop for a moment, too short for a screenshot taken
// every 10 ms to be sure to miss it on a busy machine: it is looked at until it has been put
// right.
void ExpectPutRight(GuardedRun& run, const std::string& what) {
    EXPECT_TRUE(WaitUntil([&] { return run.X().Capture().Count(RecorderOrange) == 0; }, 100ms, 1ms))
        << what << ": the desktop still shows after 100 ms";
}

// What another client does to the guard's window while its prompt shows: the window stays
// over the desktop, or is back over it at once.
void AttackTheGuardsPrompt(GuardedRun& run, DesktopWatch& watch) {
    const auto guardWindow = run.X().FindWindow(GuardWindowName);
    ASSERT_TRUE(guardWindow) << "no window of the guard";
    const std::string id = std::to_string(guardWindow->id);
    for (const char* keys : {"alt+F4", "alt+Tab", "super+d", "ctrl+alt+Delete"}) {
        run.Run().Input().Key(keys);
    }
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(watch.StopAndTellMostSeen(), 0) << "pixels of the desktop showed";
    const auto orange = [&] { return run.X().Capture().Count(RecorderOrange); };
    const auto putRight = [&](const std::string& what) { ExpectPutRight(run, what); };
    ASSERT_TRUE(run.Run().Input().Command({"windowunmap", id}));
    putRight("an unmap of the guard's window");
    ASSERT_TRUE(run.Run().Input().Command(
        {"windowraise", std::to_string(run.Recorder().ShownWindow()->id)}));
    putRight("the window behind raised");
    DesktopClient overlay(run.X(), DesktopClient::Role::Overlay);
    ASSERT_TRUE(overlay.WaitUntilReady());
    putRight("a window mapped over the guard's prompt");
    ASSERT_TRUE(run.Run().Input().Command({"windowclose", id}));
    putRight("the guard's window destroyed");
    EXPECT_TRUE(run.X().FindWindow(GuardWindowName)) << "the guard's window did not come back";
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(orange(), 0);
    EXPECT_EQ(run.Recorder().Received(), "");
}

// Six deaths within the minute: no seventh saver, but the guard's own prompt, which refuses
// a wrong password and ends the run on the right one.
class SaverDeathsInARow : public ::testing::TestWithParam<WindowManagerKind> {};

// Kills the saver six times, each time but the last once a new one took over, the last
// time through `sixthDeath` when given; then waits for the guard's prompt.
void KillSixTimes(GuardedRun& run, const std::function<void()>& sixthDeath = {}) {
    for (int death = 1; death <= 5; ++death) {
        ASSERT_NO_FATAL_FAILURE(SendSignal(run, SIGKILL));
        ASSERT_TRUE(run.PressOnUntilRestarted()) << "no new saver after death " << death;
    }
    if (sixthDeath) {
        ASSERT_NO_FATAL_FAILURE(sixthDeath());
    } else {
        ASSERT_NO_FATAL_FAILURE(SendSignal(run, SIGKILL));
    }
    const ScreenSize size = run.X().Size();
    const Box fieldFrame{size.width / 2 - 175, size.height / 2 - 5, 4, 4};
    const Screenshot prompt = run.Run().WaitForScreen(
        [&](const Screenshot& shot) {
            return shot.At(fieldFrame.left, fieldFrame.top) == PromptGrey;
        },
        3s);
    ASSERT_EQ(prompt.At(fieldFrame.left, fieldFrame.top), PromptGrey)
        << "the guard's prompt did not show";
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(SaverOf(run.Guard())) << "a seventh saver was started";
}

TEST_P(SaverDeathsInARow, BringTheGuardsOwnPromptWhichTakesThePassword) {
    GuardedRun run(GetParam());
    ASSERT_NO_FATAL_FAILURE(run.Start());
    DesktopWatch watch(run.X());
    ASSERT_NO_FATAL_FAILURE(KillSixTimes(run));
    ASSERT_NO_FATAL_FAILURE(AttackTheGuardsPrompt(run, watch));

    run.Run().Input().Type("xyz");
    run.Run().Input().Key("Return");
    // The guard's prompt is deaf for a second after a wrong password, as the saver's is: the
    // right one, typed as soon as the refusal is logged, is not heard.
    ASSERT_TRUE(
        WaitUntil([&] { return Count(run.Log(), "Invalid Password Entered") > 0; }, 3s, 5ms))
        << run.Log();
    EXPECT_TRUE(run.Run().Saver().Running()) << "a wrong password ended the run";
    // One typist for the keys and the Return, well within the second.
    run.Run().Input().Command({"key", "a", "b", "c", "Return"});
    EXPECT_FALSE(run.Run().Saver().WaitForExit(1200ms))
        << "the right password ended the run at once after a wrong one";
    EXPECT_EQ(Count(run.Log(), "Invalid Password Entered"), 1u) << run.Log();
    run.Run().Input().Type("abc");
    run.Run().Input().Key("Return");
    const auto status = run.Run().Saver().WaitForExit(3s);
    ASSERT_TRUE(status) << "the right password did not end the run";
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    EXPECT_EQ(run.Recorder().Received(), "");
    const std::string log = run.Log();
    EXPECT_EQ(Count(log, "restarted after a fault"), 5u) << log;
    EXPECT_EQ(Count(log, "Exit Kest's Screen Saver"), 1u) << log;
}

// A blank is a character of a password like any other.
TEST_P(SaverDeathsInARow, BringTheGuardsOwnPromptWhichTakesAPasswordWithABlank) {
    GuardedRun run(GetParam(), EncodedASpaceB);
    ASSERT_NO_FATAL_FAILURE(run.Start());
    ASSERT_NO_FATAL_FAILURE(KillSixTimes(run));
    run.Run().Input().Type("a b");
    run.Run().Input().Key("Return");
    const auto status = run.Run().Saver().WaitForExit(3s);
    ASSERT_TRUE(status) << "the password \"a b\" did not end the run";
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    EXPECT_EQ(Count(run.Log(), "Invalid Password Entered"), 0u) << run.Log();
    EXPECT_EQ(run.Recorder().Received(), "");
}

// Takes the keyboard and the pointer for `display`; false, holding neither, when another
// client has one of them.
bool GrabBoth(Display* display) {
    const Window root = DefaultRootWindow(display);
    const bool keyboard = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync,
                                        CurrentTime) == GrabSuccess;
    const bool pointer = XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync,
                                      GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    if (!keyboard || !pointer) {
        XUngrabKeyboard(display, CurrentTime);
        XUngrabPointer(display, CurrentTime);
    }
    XSync(display, False);
    return keyboard && pointer;
}

// Another client holds the grab from the sixth death until after the guard's prompt shows
// (the guard is stopped meanwhile, so that the other client is first): once that client lets
// go, the guard takes the grab, and no key or click reaches the desktop.
TEST_P(SaverDeathsInARow, LeaveAGuardThatTakesTheGrabOnceAnotherClientLetsGo) {
    GuardedRun run(GetParam());
    ASSERT_NO_FATAL_FAILURE(run.Start());
    std::unique_ptr<Display, decltype(&XCloseDisplay)> other(
        XOpenDisplay(run.X().DisplayName().c_str()), XCloseDisplay);
    ASSERT_NE(other, nullptr);
    ASSERT_NO_FATAL_FAILURE(KillSixTimes(run, [&] {
        ASSERT_EQ(kill(run.Guard(), SIGSTOP), 0);
        ASSERT_NO_FATAL_FAILURE(SendSignal(run, SIGKILL));
        const bool grabbed = WaitUntil([&] { return GrabBoth(other.get()); }, 3s, 1ms);
        ASSERT_EQ(kill(run.Guard(), SIGCONT), 0);
        ASSERT_TRUE(grabbed) << "the dead saver's grab did not go";
    }));
    other.reset();  // its grab goes with its connection
    EXPECT_TRUE(WaitUntil(
        [&] { return run.X().KeyboardGrabbedElsewhere() && run.X().PointerGrabbedElsewhere(); },
        1s))
        << "the guard did not take the grab";
    run.Run().Input().Key("q");
    run.Run().Input().Click();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(run.Recorder().Received(), "");
    run.Run().Input().Key("BackSpace");
    run.Run().Input().Type("abc");
    run.Run().Input().Key("Return");
    const auto status = run.Run().Saver().WaitForExit(3s);
    ASSERT_TRUE(status) << "the right password did not end the run";
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
}

// SIGTERM, as an idle locker sends it, ends the run while the guard's prompt shows, and the
// desktop is as after any end of a run.
TEST_P(SaverDeathsInARow, LeaveARunThatSigtermEnds) {
    GuardedRun run(GetParam());
    constexpr int NoTimeout = 0;
    run.X().SetScreenSaverTimeout(NoTimeout);
    ASSERT_NO_FATAL_FAILURE(run.Start());
    ASSERT_NO_FATAL_FAILURE(KillSixTimes(run));
    const auto status = run.Run().EndBy(SIGTERM);
    ASSERT_TRUE(status) << "SIGTERM did not end the run";
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    EXPECT_EQ(Count(run.Log(), "Exit Kest's Screen Saver"), 1u) << run.Log();
    EXPECT_EQ(run.X().ScreenSaverTimeout(), NoTimeout)
        << "the desktop's \"xset s off\" was changed";
    run.X().SetScreenSaverTimeout(ShortDesktopTimeout);
    EXPECT_TRUE(DesktopSaverComesOn(run.X(), IdlePastTimeout))
        << "the run's suspension of the desktop's saver outlived it";
}

INSTANTIATE_TEST_SUITE_P(Desktops, SaverDeathsInARow, ::testing::ValuesIn(EveryWindowManager),
                         [](const auto& testCase) { return Name(testCase.param); });

// The program the guard starts to check a password, caught as soon as it runs for that task
// (its environment names it) and stopped there, so that the test decides how the check
// ends. The check runs for a few milliseconds: the catch looks without pause.
class CheckerCatch {
  public:
    explicit CheckerCatch(pid_t guard)
        : thread_([this, guard] {
              while (running_ && caught_ == 0) {
                  for (const pid_t child : ChildPids(guard)) {
                      if (RunsTheCheck(child) && kill(child, SIGSTOP) == 0) {
                          caught_ = child;
                      }
                  }
              }
          }) {}
    ~CheckerCatch() {
        running_ = false;
        thread_.join();
    }
    CheckerCatch(const CheckerCatch&) = delete;
    CheckerCatch& operator=(const CheckerCatch&) = delete;

    std::optional<pid_t> Caught(std::chrono::milliseconds timeout) const {
        if (!WaitUntil([&] { return caught_ != 0; }, timeout, 1ms)) {
            return std::nullopt;
        }
        return caught_.load();
    }

  private:
    static bool RunsTheCheck(pid_t process) {
        std::ifstream file("/proc/" + std::to_string(process) + "/environ");
        std::string variable;
        while (std::getline(file, variable, '\0')) {
            if (variable == "KESTSSS_GUARD_TASK=check-password") {
                return true;
            }
        }
        return false;
    }

    std::atomic<bool> running_{true};
    std::atomic<pid_t> caught_{0};
    std::thread thread_;
};

// The state letter of /proc/PID/stat ('T' stopped), '?' once the process is gone.
char ProcessState(pid_t process) {
    std::ifstream file("/proc/" + std::to_string(process) + "/stat");
    const std::string stat(std::istreambuf_iterator<char>(file), {});
    const std::size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : '?';
}

struct CheckerFault {
    const char* name;
    void (*end)(pid_t checker);
    // How soon the guard has collected the checker: at once, or once its time is up.
    std::chrono::milliseconds earliestEnd;
    std::chrono::milliseconds latestEnd;
};

const CheckerFault CheckerFaults[] = {
    {"Crash",
     [](pid_t checker) {
         // Taken once it runs again.
         kill(checker, SIGSEGV);
         kill(checker, SIGCONT);
     },
     0ms, 2s},
    {"Kill", [](pid_t checker) { kill(checker, SIGKILL); }, 0ms, 2s},
    // Left stopped: it hangs past the guard's limit of 5 s and is killed.
    {"Hang", [](pid_t) {}, 4500ms, 8s},
};

// Counts the rings of the X bell from its start on, as the keyboard extension tells every
// client that asks.
class BellListener {
  public:
    explicit BellListener(const XServer& server)
        : display_(XOpenDisplay(server.DisplayName().c_str())) {
        int opcode = 0;
        int error = 0;
        int major = XkbMajorVersion;
        int minor = XkbMinorVersion;
        if (display_ != nullptr &&
            XkbQueryExtension(display_, &opcode, &eventBase_, &error, &major, &minor)) {
            XkbSelectEvents(display_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
            XSync(display_, False);
        }
    }
    ~BellListener() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    BellListener(const BellListener&) = delete;
    BellListener& operator=(const BellListener&) = delete;

    int Rings() {
        if (display_ == nullptr) {
            return -1;
        }
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            const auto* bell = reinterpret_cast<const XkbEvent*>(&event);
            if (event.type == eventBase_ && bell->any.xkb_type == XkbBellNotify) {
                ++rings_;
            }
        }
        return rings_;
    }

  private:
    Display* display_;
    int eventBase_ = -1;
    int rings_ = 0;
};

bool HoldsTheScreen(GuardedRun& run) {
    return run.X().KeyboardGrabbedElsewhere() && run.X().PointerGrabbedElsewhere() &&
           run.X().Capture().Count(RecorderOrange) == 0;
}

using CheckerParam = std::tuple<WindowManagerKind, int>;

class GuardsPasswordCheck : public ::testing::TestWithParam<CheckerParam> {};

// The right password, typed into the guard's prompt, whose check then crashes, is killed or
// hangs: the guard refuses it as a wrong one, and while it waits for the answer it keeps its
// window on top, its grab, and no key that reaches it counts. Then the right password, checked
// as it should be, ends the run.
TEST_P(GuardsPasswordCheck, ThatFailsRefusesWhileTheGuardGoesOnGuarding) {
    const auto [kind, index] = GetParam();
    const CheckerFault& fault = CheckerFaults[index];
    GuardedRun run(kind);
    ASSERT_NO_FATAL_FAILURE(run.Start());
    ASSERT_NO_FATAL_FAILURE(KillSixTimes(run));
    // What reached the recorder during the restarts is the restart tests' to judge; from the
    // check on nothing more may.
    const std::string received = run.Recorder().Received();

    BellListener bell(run.X());
    std::optional<pid_t> checker;
    const auto checkStart = std::chrono::steady_clock::now();
    {
        CheckerCatch catcher(run.Guard());
        run.Run().Input().Type("abc");
        run.Run().Input().Key("Return");
        checker = catcher.Caught(3s);
    }
    ASSERT_TRUE(checker) << "no check of the password was seen";

    DesktopClient overlay(run.X(), DesktopClient::Role::Overlay);
    ASSERT_TRUE(overlay.WaitUntilReady());
    ExpectPutRight(run, "a window mapped over the guard's prompt while the check waits");
    // Typed before the answer: dropped, or a second check would end the run after the refusal.
    run.Run().Input().Type("abc");
    run.Run().Input().Key("Return");
    EXPECT_TRUE(HoldsTheScreen(run)) << "the guard let go while the check waited";
    ASSERT_EQ(ProcessState(*checker), 'T') << "the check ended before the test ended it";
    EXPECT_EQ(bell.Rings(), 0) << "the guard answered before the check ended";

    fault.end(*checker);
    EXPECT_TRUE(WaitUntil([&] { return ProcessState(*checker) == '?'; }, fault.latestEnd))
        << "the guard did not collect the check";
    const auto checked = std::chrono::steady_clock::now() - checkStart;
    EXPECT_GE(checked, fault.earliestEnd) << "the check was ended before its time was up";

    // Refused as a wrong password is, with the bell; the run goes on with neither a saver nor
    // a second check, and holds the screen.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(bell.Rings(), 1) << "no bell for the refusal";
    EXPECT_TRUE(run.Run().Saver().Running()) << fault.name << " of the check ended the run";
    EXPECT_TRUE(ChildPids(run.Guard()).empty()) << "the guard started a saver or a check";
    EXPECT_TRUE(HoldsTheScreen(run)) << "the guard let go after the refusal";
    EXPECT_EQ(run.Recorder().Received(), received);

    // After the first refusal the prompt takes no input for 1 s.
    std::this_thread::sleep_for(1s);
    run.Run().Input().Type("abc");
    run.Run().Input().Key("Return");
    const auto status = run.Run().Saver().WaitForExit(3s);
    ASSERT_TRUE(status) << "the right password did not end the run";
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    EXPECT_EQ(run.Recorder().Received(), received);
    const std::string log = run.Log();
    EXPECT_EQ(Count(log, "Invalid Password Entered"), 0u) << log;
    EXPECT_EQ(Count(log, "Exit Kest's Screen Saver"), 1u) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, GuardsPasswordCheck,
    ::testing::Combine(::testing::ValuesIn(EveryWindowManager),
                       ::testing::Range(0, static_cast<int>(std::size(CheckerFaults)))),
    [](const auto& testCase) {
        return Name(std::get<0>(testCase.param)) + "_" +
               CheckerFaults[std::get<1>(testCase.param)].name;
    });

}  // namespace
}  // namespace kestsss::e2e
