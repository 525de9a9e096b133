#include "guard/guard_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>
#include <thread>

#include "guard/child_program.h"
#include "guard/guard_prompt.h"
#include "guard/guard_screen.h"
#include "lock/guard_protocol.h"

namespace kestsss::guard {
namespace {

using std::chrono::milliseconds;

// The window's place is looked at this often besides the moments it may have changed.
constexpr milliseconds LookInterval{1000};
// How often a grab the guard should hold but does not is tried for again. Just after a
// saver's end or the loss of its windows, as often as a client waiting for its chance would
// try, so that such a client seldom gets the grab first; later less often.
constexpr milliseconds EagerGrabRetry{1};
constexpr milliseconds EagerGrabRetrySpan{200};
constexpr milliseconds GrabRetry{5};
// How long a saver has to end after SIGTERM, and to ask for the grab back after its windows
// went and its grab with them (its connection was closed), before it is killed.
constexpr milliseconds EndLimit{2000};
constexpr milliseconds ReclaimLimit{2000};
constexpr milliseconds SilenceLimit{guard_protocol::SilenceLimitMilliseconds};
// A grab that should be free is tried for a few times at once, this far apart: the server
// may not have handled the saver's end yet, or another client may hold the grab for a moment
// just then. Once the saver's windows are gone the server has handled its end.
constexpr std::chrono::microseconds GrabAttemptPause{500};
constexpr int FaultGrabAttempts = 20;
constexpr int GoneWindowGrabAttempts = 4;
// A grab still refused after a window of the saver went may be another client's of a
// moment (one that waits for its chance): it is tried for again, GrabRetry apart, this long.
constexpr milliseconds GoneWindowRetrySpan{200};

int SignalDescriptor() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    for (int signal : {SIGINT, SIGHUP, SIGPIPE}) {
        sigaction(signal, &ignore, nullptr);
    }
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    sigprocmask(SIG_BLOCK, &terminate, nullptr);
    return signalfd(-1, &terminate, SFD_CLOEXEC | SFD_NONBLOCK);
}

int ExitStatusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 0;
}

class Guard {
  public:
    explicit Guard(const GuardStart& start)
        : launch_(start.launch), prompt_(screen_, start.launch.program) {
        saver_.Adopt(start.firstSaver, start.firstSocket);
    }

    int Run();

  private:
    void OnSignal();
    void OnSaverNews();
    bool OnScreenNews();
    void OnSaverEnded(int waitStatus);
    void AfterFault();
    // Tries for the grab `attempts` times, GrabAttemptPause apart; whether the guard has it.
    bool GrabAtOnce(int attempts);
    void OnTimers();
    // When a running saver is killed: silent too long, not ended in time after SIGTERM, or
    // its grab not asked back in time.
    Clock::time_point KillDeadline() const;
    int Timeout() const;
    bool ShouldRetryGrab() const {
        return (wantsGrab_ || goneWindowRetryUntil_) && !screen_.HoldsGrab();
    }
    // The grab had after the saver's windows went: until the saver asks for it, keys go to
    // the guard's window, not to whatever the window manager gave the focus to.
    void TakeOverFromSaver();

    SaverLaunch launch_;
    GuardScreen screen_;
    SaverProcess saver_;
    GuardPrompt prompt_;
    int signals_ = -1;
    // The guard holds the grab from a fault until a new saver asks for it.
    bool wantsGrab_ = false;
    std::deque<Clock::time_point> deaths_;
    std::optional<Clock::time_point> endingSince_;
    std::optional<Clock::time_point> grabTakenFromSaver_;
    std::optional<Clock::time_point> goneWindowRetryUntil_;
    Clock::time_point eagerGrabRetryUntil_{};
    std::optional<int> exitStatus_;
    Clock::time_point lastLook_{};
};

int Guard::Run() {
    signals_ = SignalDescriptor();
    if (!screen_.Open()) {
        // Without the X server there is no screen to hold, and the saver ends at once.
        int status = 0;
        waitpid(saver_.Pid(), &status, 0);
        return ExitStatusOf(status);
    }
    screen_.KeepAbove();
    saver_.TellFrame(screen_.Window());
    while (!exitStatus_) {
        while (OnScreenNews()) {
        }
        pollfd watched[] = {{screen_.Descriptor(), POLLIN, 0},
                            {saver_.Socket(), POLLIN, 0},
                            {saver_.EndDescriptor(), POLLIN, 0},
                            {signals_, POLLIN, 0},
                            {prompt_.CheckEndDescriptor(), POLLIN, 0}};
        poll(watched, std::size(watched), Timeout());
        if (watched[3].revents != 0) {
            OnSignal();
        }
        // The saver's packets first: its identity comes before the notices of its windows.
        if (watched[1].revents != 0) {
            OnSaverNews();
        }
        while (OnScreenNews()) {
        }
        if (watched[2].revents != 0) {
            if (const std::optional<int> status = saver_.Collect()) {
                OnSaverEnded(*status);
            }
        }
        // Looked at on every turn: the checker's time limit has no descriptor.
        if (prompt_.LookAtCheck()) {
            exitStatus_ = 0;
        }
        OnTimers();
        if (screen_.Broken()) {
            if (!screen_.Reopen()) {
                return 1;  // the X server is gone
            }
            prompt_.Reconnected();
        }
        // A new saver, and a window made again, are told where the saver's windows go.
        saver_.TellFrame(screen_.Window());
    }
    return *exitStatus_;
}

void Guard::OnSignal() {
    signalfd_siginfo information{};
    while (read(signals_, &information, sizeof information) == sizeof information) {
    }
    if (!saver_.Running()) {
        // The guard's own prompt shows: the program ends the run as the saver would have.
        RunProgramTask(launch_.program, guard_protocol::EndRunTask);
        exitStatus_ = 0;
        return;
    }
    // The saver ends the run itself; a stopped one is woken for it.
    saver_.Kill(SIGTERM);
    saver_.Kill(SIGCONT);
    endingSince_ = Clock::now();
}

void Guard::OnSaverNews() {
    const SaverNews news = saver_.ReadNews();
    if (news.resourceBase) {
        screen_.SetSaverResourceBase(*news.resourceBase);
        screen_.KeepAbove();
    }
    if (news.wantsGrab) {
        if (screen_.HoldsGrab()) {
            screen_.ReleaseGrab();
        }
        wantsGrab_ = false;
        grabTakenFromSaver_.reset();
        goneWindowRetryUntil_.reset();
        saver_.AnswerGrabReleased();
    }
}

bool Guard::GrabAtOnce(int attempts) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (screen_.TakeGrab()) {
            return true;
        }
        std::this_thread::sleep_for(GrabAttemptPause);
    }
    return false;
}

bool Guard::OnScreenNews() {
    const ScreenNews news = screen_.ReadNews();
    if (news.saverWindowGone) {
        eagerGrabRetryUntil_ = Clock::now() + EagerGrabRetrySpan;
    }
    if (news.saverWindowGone && saver_.Running() && !wantsGrab_) {
        // A grab that is free now means the saver no longer holds it: its connection is gone,
        // or it will ask. One that is not may be the saver's own (a window it closed itself).
        if (GrabAtOnce(GoneWindowGrabAttempts)) {
            TakeOverFromSaver();
        } else {
            goneWindowRetryUntil_ = Clock::now() + GoneWindowRetrySpan;
        }
    }
    if (news.stackingChanged) {
        screen_.KeepAbove();
    }
    if (news.keymapChanged) {
        prompt_.KeymapChanged();
    }
    if (news.exposed) {
        prompt_.Draw();
    }
    for (const xcb_key_press_event_t& key : news.keys) {
        if (prompt_.Shown()) {
            prompt_.TakeKey(key);
        }
    }
    return news.stackingChanged || news.saverWindowGone || news.exposed || news.keymapChanged ||
           !news.keys.empty();
}

void Guard::OnSaverEnded(int waitStatus) {
    if (const std::optional<int> reported = saver_.ReportedEnd()) {
        exitStatus_ = *reported;
    } else if (endingSince_) {
        exitStatus_ = ExitStatusOf(waitStatus);
    } else {
        AfterFault();
    }
}

void Guard::AfterFault() {
    // The dead saver's grab went with its connection; the server may not have seen that
    // yet.
    wantsGrab_ = true;
    grabTakenFromSaver_.reset();
    eagerGrabRetryUntil_ = Clock::now() + EagerGrabRetrySpan;
    GrabAtOnce(FaultGrabAttempts);
    screen_.SetSaverResourceBase(0);
    screen_.RaiseAndFocus();
    const Clock::time_point now = Clock::now();
    deaths_.push_back(now);
    while (now - deaths_.front() > DeathWindow) {
        deaths_.pop_front();
    }
    if (deaths_.size() > static_cast<std::size_t>(MostRestarts) || !saver_.Start(launch_)) {
        prompt_.Show();
    }
}

void Guard::TakeOverFromSaver() {
    wantsGrab_ = true;
    grabTakenFromSaver_ = Clock::now();
    goneWindowRetryUntil_.reset();
    screen_.RaiseAndFocus();
}

void Guard::OnTimers() {
    const Clock::time_point now = Clock::now();
    if (goneWindowRetryUntil_ &&
        (wantsGrab_ || !saver_.Running() || now > *goneWindowRetryUntil_)) {
        goneWindowRetryUntil_.reset();
    }
    if (ShouldRetryGrab() && screen_.TakeGrab() && goneWindowRetryUntil_) {
        TakeOverFromSaver();
    }
    if (now - lastLook_ >= LookInterval) {
        lastLook_ = now;
        screen_.KeepAbove();
    }
    if (saver_.Running() && now > KillDeadline()) {
        saver_.Kill(SIGKILL);
    }
}

Clock::time_point Guard::KillDeadline() const {
    Clock::time_point deadline = saver_.LastSignOfLife() + SilenceLimit;
    if (endingSince_) {
        deadline = std::min(deadline, *endingSince_ + EndLimit);
    }
    if (grabTakenFromSaver_) {
        deadline = std::min(deadline, *grabTakenFromSaver_ + ReclaimLimit);
    }
    return deadline;
}

int Guard::Timeout() const {
    const milliseconds retry = Clock::now() < eagerGrabRetryUntil_ ? EagerGrabRetry : GrabRetry;
    milliseconds wait = ShouldRetryGrab() ? retry : LookInterval;
    if (saver_.Running()) {
        const auto untilKill =
            std::chrono::duration_cast<milliseconds>(KillDeadline() - Clock::now());
        wait = std::min(wait, std::max(milliseconds(1), untilKill + milliseconds(1)));
    }
    wait = std::min(wait, prompt_.LookAtCheckWithin());
    return static_cast<int>(wait.count());
}

}  // namespace

int RunGuard(const GuardStart& start) {
    Guard guard(start);
    return guard.Run();
}

}  // namespace kestsss::guard
