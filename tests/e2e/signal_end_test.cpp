// A signal ends the run within a second whatever the program is busy with, and the X
// server's screen saver is on again afterwards; a protected run ends by SIGTERM alone, and
// even a run killed outright leaves the X server's screen saver working.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>

#include "e2e/harness.h"
#include "support/hostile_pictures.h"
#include "support/tone_wave.h"

namespace kestsss::e2e {
namespace {

constexpr int DesktopTimeout = ShortDesktopTimeout;
constexpr auto SignalAnswer = 1s;

// Sends SIGTERM and checks the end: in time, with the desktop's screen saver back and the
// keyboard and pointer free.
void ExpectPromptEnd(SaverRun& run) {
    const auto sent = std::chrono::steady_clock::now();
    const auto status = run.EndBy(SIGTERM, SignalAnswer);
    ASSERT_TRUE(status) << "still running " << SignalAnswer.count() << " s after SIGTERM";
    EXPECT_LT(std::chrono::steady_clock::now() - sent, SignalAnswer);
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    EXPECT_EQ(run.X().ScreenSaverTimeout(), DesktopTimeout);
    EXPECT_FALSE(run.X().KeyboardGrabbedElsewhere());
    EXPECT_FALSE(run.X().PointerGrabbedElsewhere());
    EXPECT_TRUE(DesktopSaverComesOn(run.X(), IdlePastTimeout))
        << "the X server's screen saver stays off after the run";
}

// The run holds the desktop's screen saver off, its timeout untouched: it is well under way.
void WaitUntilSaverSwitchedOff(SaverRun& run) {
    ASSERT_TRUE(
        WaitUntil([&] { return !DesktopSaverComesOn(run.X(), IdlePastTimeout); }, StartTimeout));
    EXPECT_EQ(run.X().ScreenSaverTimeout(), DesktopTimeout);
}

TEST(SignalDuringLongCall, EndsTheRunWhileALongEdgeSoundPlays) {
    SaverRun run;
    run.X().SetScreenSaverTimeout(DesktopTimeout);
    const std::filesystem::path tone = run.Scratch().File("long.wav");
    test::WriteToneWave(tone, {.hertz = 500, .seconds = 30, .amplitude = 0.5});
    run.Write(
        {{"Speed", "50"}, {"Method", "Bounce"}, {"Sound", tone.string()}, {"Keep Log", "True"}});
    run.Start();
    ASSERT_TRUE(run.WaitUntilShown());
    // The edge sound blocks its caller until it has played; a second of it has.
    ASSERT_TRUE(WaitUntil([&] { return run.Audio().NonSilentSeconds() > 1.0; }, 10s));
    ExpectPromptEnd(run);
    // The sound's wait gave way: the run ended the normal way, with its log line.
    EXPECT_NE(ReadWholeFile(run.DefaultLogFile()).value_or("").find("Exit Kest's Screen Saver"),
              std::string::npos);
}

TEST(SignalDuringLongCall, EndsTheRunWhenTheCdDeviceIsAFifo) {
    SaverRun run;
    run.X().SetScreenSaverTimeout(DesktopTimeout);
    const std::filesystem::path fifo = run.Scratch().File("cd-fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The variable goes to the program through the inherited environment.
    setenv("KESTSSS_CD_DEVICE", fifo.c_str(), 1);
    run.Write({{"Background Music", "CD Audio"}});
    run.Start();
    unsetenv("KESTSSS_CD_DEVICE");
    WaitUntilSaverSwitchedOff(run);
    std::this_thread::sleep_for(500ms);
    ExpectPromptEnd(run);
}

TEST(SignalDuringLongCall, EndsTheRunWhoseMetafileHangsItsDecoder) {
    SaverRun run;
    run.X().SetScreenSaverTimeout(DesktopTimeout);
    const std::filesystem::path picture = run.Scratch().File("hang.wmf");
    test::WriteBytes(picture, test::HangingMetafile());
    run.Write({{"Picture", picture.string()}, {"Picture2", picture.string()}});
    run.Start();
    WaitUntilSaverSwitchedOff(run);
    std::this_thread::sleep_for(500ms);
    ExpectPromptEnd(run);
}

// A protected run whose desktop password is "abc", "PWProtected" holding `protection`.
void WriteProtectedRun(SaverRun& run, const std::string& protection = "1") {
    run.Write(
        {{"Speed", "5"}, {"Mute", "True"}, {"Keep Log", "True"}, {"PWProtected", protection}});
    run.WriteStoredPassword(EncodedAbc);
}

bool Locked(SaverRun& run) {
    return run.Saver().Running() && run.SaverWindow().has_value() &&
           run.X().KeyboardGrabbedElsewhere() && run.X().PointerGrabbedElsewhere();
}

// Every value that asks for the password on input makes the run a lock for everything else
// too: a guard holds it, a Ctrl+C or a closed terminal (to the guard or to the saver itself)
// leaves it locked, a saver killed outright is replaced; an idle locker's SIGTERM still ends
// it, the desktop given back.
class SignalToAProtectedRun : public ::testing::TestWithParam<const char*> {};

TEST_P(SignalToAProtectedRun, OnlySigtermEndsIt) {
    SaverRun run;
    run.X().SetScreenSaverTimeout(DesktopTimeout);
    WriteProtectedRun(run, GetParam());
    run.Start();
    ASSERT_TRUE(run.WaitUntilRunning());
    ASSERT_TRUE(WaitUntil([&] { return Locked(run); }, 3s));
    const std::optional<pid_t> saver = SaverOf(run.Saver().Pid());
    ASSERT_TRUE(saver) << "no guard holds the run";
    for (const int signal : {SIGHUP, SIGINT}) {
        ASSERT_EQ(kill(*saver, signal), 0);
        EXPECT_FALSE(run.EndBy(signal)) << strsignal(signal) << " ended the protected run";
        EXPECT_TRUE(Locked(run)) << "not locked after " << strsignal(signal);
        EXPECT_EQ(SaverOf(run.Saver().Pid()), saver) << strsignal(signal) << " ended the saver";
    }
    ASSERT_EQ(kill(*saver, SIGKILL), 0);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::optional<pid_t> now = SaverOf(run.Saver().Pid());
            return now && now != saver && Locked(run);
        },
        StartTimeout))
        << "no saver took over from the killed one";
    WaitUntilSaverSwitchedOff(run);
    ExpectPromptEnd(run);
}

INSTANTIATE_TEST_SUITE_P(Values, SignalToAProtectedRun, ::testing::Values("1", "2", "yes"),
                         [](const auto& value) {
                             return "PWProtected_" + std::string(value.param);
                         });

// Killed outright, or crashed, the run can give nothing back: the X server lifts the hold on
// its screen saver itself, so the desktop's idle locking works on, its timeout unchanged.
TEST(SignalKill, LeavesTheDesktopsScreenSaverWorking) {
    SaverRun run;
    run.X().SetScreenSaverTimeout(DesktopTimeout);
    WriteProtectedRun(run);
    run.Start();
    ASSERT_TRUE(run.WaitUntilRunning());
    WaitUntilSaverSwitchedOff(run);

    const auto status = run.EndBy(SIGKILL);
    ASSERT_TRUE(status) << "still running after SIGKILL";
    EXPECT_TRUE(!status->exited && status->signal == SIGKILL) << Describe(*status);
    EXPECT_EQ(run.X().ScreenSaverTimeout(), DesktopTimeout);
    EXPECT_TRUE(DesktopSaverComesOn(run.X(), IdlePastTimeout))
        << "the X server's screen saver stays off after the kill";
}

}  // namespace
}  // namespace kestsss::e2e
