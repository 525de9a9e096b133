// On a Wayland session the X server is Xwayland, and an X grab keeps no key from the
// compositor's own windows: a password-protected run refuses to start there, at once and
// saying why, while an unprotected run goes on as anywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "e2e/harness.h"
#include "e2e/sway_session.h"

namespace kestsss::e2e {
namespace {

const std::string RefusalText =
    "where an X program's keyboard grab does not keep keys from the other windows, so the "
    "screen cannot be locked; the password-protected run ends";
const std::string RefusalEntry = "Kest's Screen Saver - Screen not locked: a Wayland session";
const std::string StartEntry = "Start Kest's Screen Saver";
// Far longer than a refusal takes, far shorter than the 5 s a run waits for a held keyboard.
constexpr auto RefusalTimeout = 3s;

Settings RunSettings(const std::string& protection) {
    return {{"Speed", "5"}, {"Mute", "True"}, {"Keep Log", "True"}, {"PWProtected", protection}};
}

std::string LogText(const SaverRun& run) {
    return ReadWholeFile(run.DefaultLogFile()).value_or("");
}

// The run ended at once with the "screen not locked" status, said why in `sign`'s words and
// logged it, and started nothing else.
void ExpectRefused(SaverRun& run, const std::string& sign) {
    const auto status = run.Saver().WaitForExit(RefusalTimeout);
    ASSERT_TRUE(status) << "a protected run goes on on a Wayland session";
    EXPECT_TRUE(status->exited && status->code == 2) << Describe(*status);
    const std::string said = run.Saver().ErrorOutput();
    EXPECT_NE(said.find("kestsss: this is a Wayland session (" + sign + "), " + RefusalText),
              std::string::npos)
        << said;
    const std::string log = LogText(run);
    EXPECT_NE(log.find(RefusalEntry), std::string::npos) << log;
    EXPECT_EQ(log.find(StartEntry), std::string::npos) << "the run started: " << log;
}

struct SessionCase {
    const char* name;
    const char* variable;
    const char* value;
    const char* protection;  // "PWProtected"
    bool refused;
};

void PrintTo(const SessionCase& c, std::ostream* out) {
    *out << c.variable << "=" << c.value << ", PWProtected \"" << c.protection << "\"";
}

const SessionCase SessionCases[] = {
    {"SessionTypeProtected", "XDG_SESSION_TYPE", "wayland", "1", true},
    {"WaylandDisplayProtected", "WAYLAND_DISPLAY", "wayland-0", "1", true},
    // Any text but "0" or "" asks for a password somewhere in the run.
    {"SessionTypeOtherProtection", "XDG_SESSION_TYPE", "wayland", "2", true},
    {"SessionTypeUnprotected", "XDG_SESSION_TYPE", "wayland", "0", false},
    {"WaylandDisplayUnprotected", "WAYLAND_DISPLAY", "wayland-0", "", false},
};

class WaylandEnvironment : public ::testing::TestWithParam<SessionCase> {};

// On a plain X server, the session's variables alone decide.
TEST_P(WaylandEnvironment, AProtectedRunRefusesAndAnUnprotectedOneRuns) {
    const SessionCase& c = GetParam();
    SaverRun run;
    run.Write(RunSettings(c.protection));
    run.WriteStoredPassword(EncodedAbc);
    run.SetVariable(c.variable, c.value);
    constexpr int DesktopTimeout = 300;
    run.X().SetScreenSaverTimeout(DesktopTimeout);
    run.X().WatchNewWindows();
    run.Start();
    if (c.refused) {
        ASSERT_NO_FATAL_FAILURE(ExpectRefused(
            run, std::string(c.variable) +
                     (std::string(c.variable) == "WAYLAND_DISPLAY" ? " is set" : " is wayland")));
        EXPECT_EQ(run.X().NewWindowsSinceWatch(), 0) << "a window was made";
        EXPECT_FALSE(run.X().KeyboardGrabbedElsewhere());
        EXPECT_EQ(run.X().ScreenSaverTimeout(), DesktopTimeout);
        return;
    }
    ASSERT_TRUE(run.WaitUntilRunning());
    EXPECT_EQ(run.Saver().ErrorOutput().find(RefusalText), std::string::npos);
    ASSERT_TRUE(run.Input().Key("a"));
    const auto status = run.Saver().WaitForExit(EndTimeout);
    ASSERT_TRUE(status) << "a key did not end the run";
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    const std::string log = LogText(run);
    EXPECT_NE(log.find(StartEntry), std::string::npos) << log;
    EXPECT_EQ(log.find(RefusalEntry), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Variables, WaylandEnvironment, ::testing::ValuesIn(SessionCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A real Wayland session, sway on its headless backend: the program started on its Xwayland
// with none of the session's variables can tell by the X server alone.
class SwayDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        sway_ = std::make_unique<SwaySession>(run_.Scratch().File("sway.log"));
        if (!sway_->Trouble().empty()) {
            GTEST_SKIP() << "sway cannot start here: " << sway_->Trouble();
        }
        const std::optional<std::string> display = sway_->XwaylandDisplay(StartTimeout);
        ASSERT_TRUE(display) << "sway runs, but its Xwayland does not start";
        display_ = *display;
    }

    SaverRun run_;
    std::unique_ptr<SwaySession> sway_;
    std::string display_;
};

TEST_F(SwayDesktop, AProtectedRunOnXwaylandRefuses) {
    run_.Write(RunSettings("1"));
    run_.WriteStoredPassword(EncodedAbc);
    run_.StartWithDisplay({"/s"}, display_);
    ExpectRefused(run_, "the X server is Xwayland");
}

TEST_F(SwayDesktop, AnUnprotectedRunOnXwaylandRuns) {
    run_.Write(RunSettings("0"));
    run_.StartWithDisplay({"/s"}, display_);
    std::this_thread::sleep_for(RefusalTimeout);
    EXPECT_TRUE(run_.Saver().Running()) << run_.Saver().ErrorOutput();
    EXPECT_EQ(run_.Saver().ErrorOutput().find(RefusalText), std::string::npos);
    const auto status = run_.EndBy(SIGTERM);
    ASSERT_TRUE(status) << "the run does not end on SIGTERM";
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    EXPECT_NE(LogText(run_).find(StartEntry), std::string::npos) << LogText(run_);
}

// Why the refusal: with an unprotected run holding its grab on Xwayland, keys typed on the
// Wayland side still reach the compositor's own window (a foot terminal) behind the saver.
TEST_F(SwayDesktop, KeysReachANativeWindowBehindARunOnXwayland) {
    const std::filesystem::path typed = sway_->RuntimeDir() / "typed";
    WriteScript(sway_->RuntimeDir() / "terminal.sh",
                "exec foot -- sh -c 'stty -icanon -echo && exec cat > " + typed.string() + "'\n");
    ASSERT_TRUE(sway_->Exec(sway_->RuntimeDir() / "terminal.sh"));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(typed); }, StartTimeout))
        << "the terminal does not start";
    run_.Write(
        {{"Speed", "5"}, {"Mute", "True"}, {"Ignore Keyboard", "True"}, {"PWProtected", "0"}});
    run_.StartWithDisplay({"/s"}, display_);
    std::this_thread::sleep_for(RefusalTimeout);
    ASSERT_TRUE(run_.Saver().Running()) << run_.Saver().ErrorOutput();
    EXPECT_EQ(run_.Saver().ErrorOutput().find("another program holds the keyboard"),
              std::string::npos)
        << "the run has no grab: " << run_.Saver().ErrorOutput();

    ChildOptions typist;
    typist.arguments = {"wtype", "-s", "400", "secret"};
    typist.environment = {"XDG_RUNTIME_DIR=" + sway_->RuntimeDir().string(),
                          std::string("WAYLAND_DISPLAY=") + SwaySession::WaylandDisplay};
    typist.outputFile = run_.Scratch().File("wtype.log");
    const auto typing = RunToEnd(typist, 20s);
    ASSERT_TRUE(typing && typing->exited && typing->code == 0)
        << ReadWholeFile(typist.outputFile).value_or("");
    EXPECT_TRUE(WaitUntil([&] { return ReadWholeFile(typed) == "secret"; }, 3s))
        << "the terminal got \"" << ReadWholeFile(typed).value_or("") << "\"";
    EXPECT_TRUE(run_.Saver().Running());
}

}  // namespace
}  // namespace kestsss::e2e
