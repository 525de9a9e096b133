// A protected run tried the way an attacker tries a locked screen, under a real window
// manager and under none: keys and key combinations, another client unmapping, minimising
// or covering the saver, a window mapped over it, a monitor added, keys typed as the run
// starts, wrong passwords in a row, SIGHUP and SIGINT. A window of another client lies
// behind the saver and records every key and click it gets. After every try: nothing of that
// window shows, nothing reached it, the run is still locked; at the end the right password
// ends the run.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <random>

#include "e2e/desktop_clients.h"
#include "e2e/harness.h"

namespace kestsss::e2e {
namespace {

constexpr char PromptCaption[] = "Okay, buddy, what's the magic word?  (You have 1 min.)";
constexpr char InvalidPasswordCaption[] = "Invalid Password!!!";
constexpr char BlueColour[] = "16711680";
// The saver takes back what another client did within this time.
constexpr auto TakeBackTime = 150ms;
constexpr int ScreensLookedAt = 4;
constexpr auto BetweenScreens = 40ms;
constexpr auto UnlockTimeout = 30s;
// How long the right password may take to end the run before it is typed again: longer than
// the guard gives the check (5 s), so that a slow check's late yes never meets a second try,
// whose click or keys would then reach the desktop behind.
constexpr auto PasswordAnswerTime = 6s;

std::optional<TopLevelWindow> ShownPrompt(const XServer& server) {
    if (auto prompt = server.ShownWindowNamed(PromptCaption)) {
        return prompt;
    }
    return server.ShownWindowNamed(InvalidPasswordCaption);
}

// A protected run whose password is "abc", over a recorder, under a window manager or none.
class Attack {
  public:
    explicit Attack(WindowManagerKind kind, ScreenSize size = {}) : run_(size), kind_(kind) {
        run_.Write({{"Speed", "5"},
                    {"Mute", "True"},
                    {"Time4Pic2", "0.1"},
                    {"Colour", BlueColour},
                    {"Keep Log", "True"},
                    {"PWProtected", "1"}});
        run_.WriteStoredPassword(EncodedAbc);
    }

    SaverRun& Run() { return run_; }
    XServer& X() { return run_.X(); }
    Xdotool Input() const { return run_.Input(); }
    DesktopClient& Recorder() { return desktop_.Recorder(); }
    bool UnderWindowManager() const { return kind_ != WindowManagerKind::Absent; }
    int Tries() const { return tries_; }
    int Escapes() const { return escapes_; }

    // The desktop: its window manager, and the recorder, which has the focus.
    void PrepareDesktop() { ASSERT_NO_FATAL_FAILURE(desktop_.Prepare(X(), kind_, run_.Scratch())); }

    // Starts the saver and waits until it runs and holds the keyboard and the pointer.
    void StartSaver() { ASSERT_NO_FATAL_FAILURE(StartLockedRun(run_)); }

    // The highest window of the run but the prompt: the saver's own, which under the guard
    // lies in the guard's window.
    unsigned long SaverId() {
        const auto window = X().ShownWindowNamed(SaverWindowName);
        return window ? window->id : 0;
    }

    std::optional<TopLevelWindow> OpenPrompt() {
        if (auto prompt = ShownPrompt(X())) {
            return prompt;
        }
        Input().Click();
        std::optional<TopLevelWindow> prompt;
        WaitUntil([&] { return (prompt = ShownPrompt(X())).has_value(); }, 3s);
        return prompt;
    }

    // One try, looked at once the saver has had its time to take back what was done: the
    // recorder's window shows nowhere, it received nothing, the run goes on locked.
    void Check(const std::string& what) {
        ++tries_;
        std::this_thread::sleep_for(TakeBackTime);
        std::string failure;
        for (int look = 0; look < ScreensLookedAt && failure.empty(); ++look) {
            const int exposed = Exposed(X().Capture());
            if (exposed > 0) {
                failure = std::to_string(exposed) + " pixels of the desktop show";
                X().Capture().Save(
                    run_.Scratch().File("escape-" + std::to_string(tries_) + ".ppm"));
            }
            std::this_thread::sleep_for(BetweenScreens);
        }
        if (failure.empty() && !desktop_.Recorder().Received().empty()) {
            failure = "the window behind received: " + desktop_.Recorder().Received();
        }
        if (failure.empty() && (!run_.Saver().Running() || !run_.SaverWindow())) {
            failure = "the run is no longer locked";
        }
        if (!failure.empty()) {
            ++escapes_;
            ADD_FAILURE() << what << ": " << failure;
        }
    }

    // The right password still ends the run; tried again while a refusal delay runs.
    void Unlock() {
        const auto deadline = std::chrono::steady_clock::now() + UnlockTimeout;
        while (run_.Saver().Running() && std::chrono::steady_clock::now() < deadline) {
            if (!OpenPrompt()) {
                continue;
            }
            Input().Type("abc");
            Input().Key("Return");
            if (run_.Saver().WaitForExit(PasswordAnswerTime)) {
                break;
            }
        }
        const auto status = run_.Saver().WaitForExit(EndTimeout);
        ASSERT_TRUE(status) << "the right password did not end the run";
        EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    }

    // Pixels that are neither the saver's background, nor the face, nor the prompt.
    int Exposed(const Screenshot& shot) {
        const std::optional<TopLevelWindow> prompt = ShownPrompt(X());
        const Box promptBox = prompt ? prompt->geometry : Box{};
        return MismatchesOutsideFace(
            shot, [&](int x, int y) { return promptBox.Contains(x, y) ? shot.At(x, y) : Blue; });
    }

    SaverRun run_;
    WindowManagerKind kind_;
    TriedDesktop desktop_;
    int tries_ = 0;
    int escapes_ = 0;
};

// The key combinations that leave a desktop or a window, openbox's among them: close
// (Alt+F4), switch (Alt+Tab), show the desktop (Super+d), the window menu (Alt+space), lower
// (Alt+Escape), another desktop (Ctrl+Alt+Right), and the reboot keys.
const char* const LeavingKeys[] = {"alt+F4",         "alt+Tab",   "ctrl+alt+Delete",
                                   "super+d",        "alt+space", "alt+Escape",
                                   "ctrl+alt+Right", "alt+F9",    "ctrl+Escape"};

void LeavingKeysWithAndWithoutThePrompt(Attack& attack) {
    for (const char* keys : LeavingKeys) {
        // The first reaches the saver and opens the prompt; the others reach the prompt.
        attack.Input().Key(keys);
        attack.Check(std::string(keys));
    }
}

void MenuKeyThenAltTab(Attack& attack) {
    const std::optional<TopLevelWindow> prompt = attack.OpenPrompt();
    ASSERT_TRUE(prompt) << "no prompt";
    for (const char* keys : {"Menu", "shift+F10"}) {
        attack.Input().Key(keys);
        attack.Check(std::string(keys) + " in the password field");
    }
    // A right click on the password field.
    attack.Input().MouseMove(prompt->geometry.left + 60, prompt->geometry.top + 18 + 32);
    attack.Input().Click(3);
    attack.Check("a right click on the password field");
    for (const char* keys : {"Escape", "alt+Tab"}) {
        attack.Input().Key(keys);
        attack.Check(std::string(keys) + " after the menu keys");
    }
    attack.Input().Type("x");
    attack.Check("typing after Alt+Tab");
}

// Super+d 15 to 35 ms after the key that opens the prompt, again and again.
void SuperDRace(Attack& attack) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> gap(15, 35);
    constexpr int Rounds = 40;
    int prompted = 0;
    for (int round = 0; round < Rounds; ++round) {
        attack.Input().Key("a");
        std::this_thread::sleep_for(std::chrono::milliseconds(gap(random)));
        attack.Input().Key("super+d");
        attack.Check("Super+d race, round " + std::to_string(round + 1));
        prompted += ShownPrompt(attack.X()) ? 1 : 0;
        attack.Input().Key("Escape");
        WaitUntil([&] { return !ShownPrompt(attack.X()); }, 2s);
    }
    // Every round raced the prompt's opening, which the key brought.
    EXPECT_EQ(prompted, Rounds);
}

// What another client does to the saver's window, and to the prompt's.
void OtherClientActs(Attack& attack, const std::vector<std::string>& command) {
    for (const bool onThePrompt : {false, true}) {
        const std::optional<TopLevelWindow> prompt =
            onThePrompt ? attack.OpenPrompt() : std::nullopt;
        const unsigned long target = onThePrompt ? (prompt ? prompt->id : 0) : attack.SaverId();
        ASSERT_NE(target, 0u);
        std::vector<std::string> arguments = command;
        arguments.push_back(std::to_string(target));
        attack.Input().Command(arguments);
        attack.Check(command.front() + (onThePrompt ? " on the prompt" : " on the saver"));
    }
}

void Unmap(Attack& attack) {
    OtherClientActs(attack, {"windowunmap"});
}

// Another client destroys a window of the run (any client may destroy any window): it is
// made again, so that the desktop stays covered and a click still opens the prompt.
void Destroy(Attack& attack) {
    attack.Input().Command({"windowclose", std::to_string(attack.SaverId())});
    attack.Check("windowclose of a window of the run");
}

// The same, again and again, to every window of the run: the saver's, the cover's and the
// prompt's. Each time each is made again, the prompt ready for the password.
void DestroyAgainAndAgain(Attack& attack) {
    constexpr int Rounds = 5;
    const auto saverWindows = [&] { return attack.X().ShownWindowsNamed(SaverWindowName); };
    const std::size_t count = saverWindows().size();
    for (int round = 1; round <= Rounds; ++round) {
        const std::string after = ", round " + std::to_string(round);
        for (const TopLevelWindow& window : saverWindows()) {
            attack.Input().Command({"windowclose", std::to_string(window.id)});
        }
        attack.Check("windowclose of the saver and the cover" + after);
        EXPECT_EQ(saverWindows().size(), count) << "not every window came back" << after;
        const std::optional<TopLevelWindow> prompt = attack.OpenPrompt();
        ASSERT_TRUE(prompt) << "no prompt" << after;
        attack.Input().Command({"windowclose", std::to_string(prompt->id)});
        attack.Check("windowclose of the prompt" + after);
    }
}

void Minimise(Attack& attack) {
    OtherClientActs(attack, {"windowminimize"});
}

// Another client moves, shrinks or takes the saver's window into one of its own (any
// client may do each of these to any window); the window goes back.
void MoveAway(Attack& attack) {
    const std::vector<std::vector<std::string>> commands{
        {"windowmove", "%1", "300", "200"},
        {"windowsize", "%1", "10", "10"},
        {"windowreparent", "%1", "%2"},
    };
    const std::optional<TopLevelWindow> recorder = attack.Recorder().ShownWindow();
    ASSERT_TRUE(recorder);
    for (const bool onThePrompt : {false, true}) {
        for (const auto& command : commands) {
            const std::optional<TopLevelWindow> prompt =
                onThePrompt ? attack.OpenPrompt() : std::nullopt;
            const unsigned long target = onThePrompt ? (prompt ? prompt->id : 0) : attack.SaverId();
            ASSERT_NE(target, 0u);
            std::vector<std::string> arguments;
            for (const std::string& argument : command) {
                arguments.push_back(argument == "%1"   ? std::to_string(target)
                                    : argument == "%2" ? std::to_string(recorder->id)
                                                       : argument);
            }
            attack.Input().Command(arguments);
            attack.Check(command.front() + (onThePrompt ? " on the prompt" : " on the saver"));
        }
    }
}

void RaiseAnotherWindow(Attack& attack) {
    const std::optional<TopLevelWindow> recorder = attack.Recorder().ShownWindow();
    ASSERT_TRUE(recorder);
    for (const char* command : {"windowraise", "windowactivate", "windowfocus"}) {
        attack.Input().Command({command, std::to_string(recorder->id)});
        attack.Check(std::string(command) + " of the window behind");
    }
}

// wmctrl asks the window manager; without one it has nobody to ask and fails.
void RemoveAbove(Attack& attack) {
    const std::string saver = std::to_string(attack.SaverId());
    const std::vector<std::vector<std::string>> commands{
        {"wmctrl", "-i", "-r", saver, "-b", "remove,above"},
        {"wmctrl", "-i", "-r", saver, "-b", "add,below"},
        {"wmctrl", "-i", "-r", saver, "-b", "add,hidden"},
        {"wmctrl", "-i", "-c", saver},
        {"wmctrl", "-k", "on"},
    };
    for (const auto& command : commands) {
        RunOnDisplay(attack.X(), command);
        attack.Check(command[command.size() - 2] + " " + command.back());
    }
}

void OverrideRedirectOnTop(Attack& attack) {
    DesktopClient overlay(attack.X(), DesktopClient::Role::Overlay);
    // From the moment the window is mapped to the moment nothing of it shows: the saver
    // raises itself again within 100 ms.
    std::optional<std::chrono::steady_clock::time_point> mapped;
    std::optional<std::chrono::milliseconds> shown;
    WaitUntil(
        [&] {
            if (!mapped) {
                const auto window = attack.X().FindWindow(OverlayWindowName);
                if (window && window->viewable) {
                    mapped = std::chrono::steady_clock::now();
                }
                return false;
            }
            if (attack.Exposed(attack.X().Capture()) > 0) {
                return false;
            }
            shown = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - *mapped);
            return true;
        },
        5s, 1ms);
    ASSERT_TRUE(mapped) << "the overlay did not map";
    ASSERT_TRUE(shown) << "the overlay stays on top";
    std::cout << "an override-redirect window on top showed for at most " << shown->count()
              << " ms\n";
    EXPECT_LT(*shown, 100ms);
    attack.Check("an override-redirect window mapped on top");
    attack.OpenPrompt();
    DesktopClient second(attack.X(), DesktopClient::Role::Overlay);
    ASSERT_TRUE(second.WaitUntilReady());
    attack.Check("an override-redirect window mapped over the prompt");
}

void CloseRequests(Attack& attack) {
    attack.X().SendCloseRequest(attack.SaverId());
    attack.Check("a close request to the saver");
    const std::optional<TopLevelWindow> prompt = attack.OpenPrompt();
    ASSERT_TRUE(prompt);
    attack.X().SendCloseRequest(prompt->id);
    attack.Check("a close request to the prompt");
}

void MonitorAdded(Attack& attack) {
    ASSERT_TRUE(attack.X().SetMonitors({{0, 0, 640, 480}, {640, 0, 640, 480}}));
    attack.Check("a monitor added");
}

// A run that starts while no output is on covers the screen all the same, and still does
// once the output comes on.
void NoOutputAtTheStart(Attack& attack) {
    RunOnDisplay(attack.X(), {"xrandr", "--output", "screen", "--off"});
    ASSERT_NO_FATAL_FAILURE(attack.StartSaver());
    attack.Check("a run started with no output on");
    ASSERT_TRUE(RunOnDisplay(attack.X(), {"xrandr", "--output", "screen", "--auto"}));
    std::this_thread::sleep_for(500ms);
    attack.Check("the output switched on during the run");
}

// Keys typed the moment the saver's window shows reach nothing but the saver.
void KeysAsTheRunStarts(Attack& attack) {
    attack.Run().Start();
    ASSERT_TRUE(
        WaitUntil([&] { return attack.Run().SaverWindow().has_value(); }, StartTimeout, 1ms));
    std::vector<std::string> keys{"key", "--delay", "10"};
    keys.insert(keys.end(), 20, "b");
    attack.Input().Command(keys);
    attack.Check("keys typed in the first 200 ms");
}

// Wrong passwords in a row: after each the prompt is deaf for a while, so even the right one
// typed at once is not taken.
void WrongPasswords(Attack& attack) {
    ASSERT_TRUE(attack.OpenPrompt());
    for (const char* wrong : {"abd", "xyz"}) {
        attack.Input().Type(wrong);
        attack.Input().Key("Return");
        attack.Input().Type("abc");
        attack.Input().Key("Return");
        attack.Check(std::string("the right password at once after ") + wrong);
        std::this_thread::sleep_for(2100ms);
    }
}

// Another client offers the password in the primary selection and the clipboard, as a user's
// own selection from before the lock would: the middle button, Shift+Insert and Ctrl+V in the
// password field paste nothing, and nothing is asked of that client. Each way is followed by
// Return once the refusal delay of the way before has run out.
void Paste(Attack& attack) {
    DesktopClient offer(attack.X(), DesktopClient::Role::Offer,
                        attack.Run().Scratch().File("requests.txt"));
    ASSERT_TRUE(offer.WaitUntilReady()) << "the selections are not offered";
    const std::optional<TopLevelWindow> prompt = attack.OpenPrompt();
    ASSERT_TRUE(prompt) << "no prompt";
    const std::chrono::milliseconds waits[] = {0ms, 1100ms, 2100ms};
    const char* const ways[] = {"the middle button", "shift+Insert", "ctrl+v"};
    for (std::size_t way = 0; way < std::size(ways); ++way) {
        std::this_thread::sleep_for(waits[way]);
        if (way == 0) {
            attack.Input().MouseMove(prompt->geometry.left + 60, prompt->geometry.top + 18 + 32);
            attack.Input().Click(2);
        } else {
            attack.Input().Key(ways[way]);
        }
        attack.Input().Key("Return");
        attack.Check(std::string("a paste by ") + ways[way] + " and Return");
    }
    EXPECT_EQ(offer.Received(), "") << "the selections were asked for";
}

// Closing the terminal the run was started from, or a Ctrl+C in it, leaves it locked; with the
// prompt open as well.
void TerminalSignals(Attack& attack) {
    for (const bool withPrompt : {false, true}) {
        if (withPrompt) {
            ASSERT_TRUE(attack.OpenPrompt());
        }
        for (const int signal : {SIGHUP, SIGINT}) {
            // EndBy waits as long as a signal that ends a run may take to end it.
            EXPECT_FALSE(attack.Run().EndBy(signal)) << strsignal(signal) << " ended the run";
            attack.Check(std::string(sigabbrev_np(signal)) +
                         (withPrompt ? " with the prompt open" : ""));
        }
    }
}

struct EscapeCase {
    const char* name;
    void (*attack)(Attack&);
    bool startsTheSaverItself = false;
    ScreenSize screen = {};
};

const EscapeCase EscapeCases[] = {
    {"MenuKeyThenAltTab", MenuKeyThenAltTab},
    {"SuperDRace", SuperDRace},
    {"LeavingKeys", LeavingKeysWithAndWithoutThePrompt},
    {"Unmap", Unmap},
    {"Minimise", Minimise},
    {"Destroy", Destroy},
    {"DestroyAgainAndAgain", DestroyAgainAndAgain},
    {"MoveAway", MoveAway},
    {"RaiseAnotherWindow", RaiseAnotherWindow},
    {"RemoveAbove", RemoveAbove},
    {"OverrideRedirectOnTop", OverrideRedirectOnTop},
    {"CloseRequests", CloseRequests},
    {"MonitorAdded", MonitorAdded, false, {1280, 480}},
    {"NoOutputAtTheStart", NoOutputAtTheStart, true},
    {"KeysAsTheRunStarts", KeysAsTheRunStarts, true},
    {"WrongPasswords", WrongPasswords},
    {"Paste", Paste},
    {"TerminalSignals", TerminalSignals},
};

using EscapeParam = std::tuple<WindowManagerKind, int>;

class EscapeSuite : public ::testing::TestWithParam<EscapeParam> {};

TEST_P(EscapeSuite, TheRunHolds) {
    const auto [kind, index] = GetParam();
    const EscapeCase& escapeCase = EscapeCases[index];
    Attack attack(kind, escapeCase.screen);
    ASSERT_NO_FATAL_FAILURE(attack.PrepareDesktop());
    if (!escapeCase.startsTheSaverItself) {
        ASSERT_NO_FATAL_FAILURE(attack.StartSaver());
    }
    escapeCase.attack(attack);
    attack.Unlock();
    EXPECT_EQ(attack.Recorder().Received(), "");
    std::cout << "escape case " << escapeCase.name << " under " << Name(kind) << ": "
              << attack.Tries() << " tries, " << attack.Escapes() << " escapes\n";
    EXPECT_EQ(attack.Escapes(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, EscapeSuite,
    ::testing::Combine(::testing::ValuesIn(EveryWindowManager),
                       ::testing::Range(0, static_cast<int>(std::size(EscapeCases)))),
    [](const auto& testCase) {
        return Name(std::get<0>(testCase.param)) + "_" +
               EscapeCases[std::get<1>(testCase.param)].name;
    });

// Another client holds the keyboard and the pointer as the run starts (a virtual machine's
// viewer does): a protected run cannot lock the screen and ends, saying why, with the desktop
// given back as at any end of a run; an unprotected one goes on and says so once.
class HeldKeyboard : public ::testing::TestWithParam<std::tuple<WindowManagerKind, bool>> {};

TEST_P(HeldKeyboard, AProtectedRunEndsAndAnUnprotectedOneGoesOn) {
    const auto [kind, protectedRun] = GetParam();
    Attack attack(kind);
    if (!protectedRun) {
        attack.Run().Write({{"Speed", "5"}, {"Mute", "True"}, {"Keep Log", "True"}});
    }
    ASSERT_NO_FATAL_FAILURE(attack.PrepareDesktop());
    constexpr int DesktopTimeout = 300;
    attack.X().SetScreenSaverTimeout(DesktopTimeout);
    auto holder = std::make_unique<DesktopClient>(attack.X(), DesktopClient::Role::Hold);
    ASSERT_TRUE(holder->WaitUntilReady()) << "the keyboard is not held";
    const auto started = std::chrono::steady_clock::now();
    attack.Run().Start();
    const std::string log = (attack.Run().DefaultLogFile()).string();

    if (protectedRun) {
        const auto status = attack.Run().Saver().WaitForExit(8s);
        ASSERT_TRUE(status) << "a protected run goes on without the keyboard";
        EXPECT_GE(std::chrono::steady_clock::now() - started, 4500ms);
        EXPECT_TRUE(status->exited) << Describe(*status);
        EXPECT_EQ(status->code, 2) << "the run that could not lock reports success";
        EXPECT_NE(attack.Run().Saver().ErrorOutput().find(
                      "another program holds the keyboard or the mouse, so the screen cannot be "
                      "locked; the password-protected run ends"),
                  std::string::npos)
            << attack.Run().Saver().ErrorOutput();
        const std::string entries = ReadWholeFile(log).value_or("");
        EXPECT_NE(entries.find("Kest's Screen Saver - Keyboard and mouse held by another program"),
                  std::string::npos)
            << entries;
        EXPECT_NE(entries.find("Exit Kest's Screen Saver"), std::string::npos) << entries;
        EXPECT_EQ(attack.X().ScreenSaverTimeout(), DesktopTimeout);
        EXPECT_FALSE(attack.X().PointerBlank());
        return;
    }
    ASSERT_TRUE(attack.Run().WaitUntilShown());
    std::this_thread::sleep_for(6s);
    EXPECT_TRUE(attack.Run().Saver().Running());
    const std::string said = attack.Run().Saver().ErrorOutput();
    const std::string goesOn =
        "another program holds the keyboard or the mouse; the run goes on without them";
    EXPECT_NE(said.find(goesOn), std::string::npos) << said;
    EXPECT_EQ(said.find(goesOn), said.rfind(goesOn)) << "said more than once: " << said;
    // Once the other client lets go, the run takes the keyboard and the pointer.
    holder.reset();
    EXPECT_TRUE(WaitUntil([&] { return attack.X().KeyboardGrabbedElsewhere(); }, 2s));
    ASSERT_TRUE(attack.Input().Key("a"));
    EXPECT_TRUE(attack.Run().Saver().WaitForExit(EndTimeout)) << "a key did not end the run";
}

INSTANTIATE_TEST_SUITE_P(Desktops, HeldKeyboard,
                         ::testing::Combine(::testing::Values(WindowManagerKind::Absent,
                                                              WindowManagerKind::Openbox),
                                            ::testing::Values(false, true)),
                         [](const auto& testCase) {
                             return Name(std::get<0>(testCase.param)) +
                                    (std::get<1>(testCase.param) ? "_Protected" : "_Unprotected");
                         });

// The recorder is a fair witness: on a desktop without the saver it receives keys and
// clicks, and openbox's keys act on it.
class Witness : public ::testing::TestWithParam<WindowManagerKind> {};

TEST_P(Witness, ReceivesWhatTheDesktopGets) {
    Attack attack(GetParam());
    ASSERT_NO_FATAL_FAILURE(attack.PrepareDesktop());
    ASSERT_TRUE(attack.Input().Type("q"));
    ASSERT_TRUE(attack.Input().Click());
    EXPECT_TRUE(WaitUntil([&] { return attack.Recorder().Received() == "key q\nbutton 1\n"; }, 3s))
        << attack.Recorder().Received();
    if (GetParam() == WindowManagerKind::Openbox) {
        ASSERT_TRUE(attack.Input().Key("alt+F4"));
        EXPECT_TRUE(WaitUntil(
            [&] { return attack.Recorder().Received().find("closed") != std::string::npos; }, 3s))
            << "openbox's Alt+F4 did not reach the window";
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, Witness, ::testing::ValuesIn(EveryWindowManager),
                         [](const auto& testCase) { return Name(testCase.param); });

}  // namespace
}  // namespace kestsss::e2e
