// Background music as the saver run plays it: SDL's disk driver writes everything the
// program plays to the run's audio file, in real time.
#include <gtest/gtest.h>

#include <csignal>

#include "e2e/harness.h"
#include "support/midi_file.h"

namespace kestsss::e2e {
namespace {

TEST(SaverMusic, AMidiFilePlaysUntilASignalEndsTheRun) {
    SaverRun run;
    test::WriteMidiFile(run.WindowsDir() / "tune.mid");
    // Muted, the edges pause instead of sounding: whatever is heard is the music.
    run.Write({{"Background Music", "MIDI"},
               {"Background Music File", (run.WindowsDir() / "tune.mid").string()},
               {"Mute", "True"}});
    run.Start();
    ASSERT_TRUE(run.WaitUntilShown());
    EXPECT_TRUE(WaitUntil(
        [&] {
            const test::DiskAudio audio = run.Audio(test::DiskAudioMidiRate);
            return audio.NonSilentSeconds() > 0.3 && audio.peak > 3000;
        },
        5s))
        << "the music did not reach the audio output";

    const auto status = run.EndBy(SIGTERM);
    ASSERT_TRUE(status) << "still running " << EndTimeout.count() << " s after SIGTERM";
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
    const std::uintmax_t written = std::filesystem::file_size(run.AudioFile());
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(std::filesystem::file_size(run.AudioFile()), written)
        << "audio went on after the end";
    EXPECT_EQ(run.Saver().ErrorOutput(), "");
}

// The audio libraries are opened when a run first needs them; where they cannot be (here: a
// broken copy of each found first), the run goes on in silence, the face moving, and ends
// as usual.
TEST(SaverMusic, WithoutLoadableAudioLibrariesTheRunGoesOnSilent) {
    SaverRun run;
    const std::filesystem::path broken = run.Scratch().File("broken-libraries");
    std::filesystem::create_directories(broken);
    for (const char* name : {"libSDL2-2.0.so.0", "libSDL2_mixer-2.0.so.0", "libcdio.so.19"}) {
        WriteWholeFile(broken / name, "");
    }
    run.SetVariable("LD_LIBRARY_PATH", broken.string());
    test::WriteMidiFile(run.WindowsDir() / "tune.mid");
    run.Write({{"Background Music", "MIDI"},
               {"Background Music File", (run.WindowsDir() / "tune.mid").string()},
               {"Speed", "50"},
               {"Mute", "False"}});
    run.Start();
    ASSERT_TRUE(run.WaitUntilRunning()) << "the run did not start";
    // At 50 pixels a step the face meets several edges, each with its sound, in a second.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(FaceSeenMoving(run, 100ms, 2s)) << "the run stopped moving";
    EXPECT_FALSE(std::filesystem::exists(run.AudioFile()) && run.Audio().peak > 0)
        << "something played";

    const auto status = run.EndBy(SIGTERM);
    ASSERT_TRUE(status) << "still running " << EndTimeout.count() << " s after SIGTERM";
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
}

}  // namespace
}  // namespace kestsss::e2e
