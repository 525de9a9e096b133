// Sound effects played through SDL's disk audio driver, so that what was heard can be
// measured. The output opens once per process with the driver named at that moment, so
// every case runs in a fresh copy of this program.
#include "audio/sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_output.h"
#include "support/disk_audio.h"
#include "support/fresh_process.h"
#include "support/temp_windows_dir.h"
#include "support/tone_wave.h"

namespace kestsss::platform {
namespace {

using test::DiskAudio;
using test::TempWindowsDir;
using test::Tone;

// The audio device runs ahead of the caller by about one mixer buffer (23 ms), so a sound
// counts as played to its end when the call lasted its length less this.
constexpr double TimingSlack = 0.05;

struct Playing {
    int result = 0;
    double seconds = 0;  // how long the call blocked
};

Playing TimedPlay(std::string_view name, unsigned flags) {
    const auto start = std::chrono::steady_clock::now();
    const int result = sndPlaySound(name, flags);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return {result, elapsed.count()};
}

// A Windows directory with the disk driver writing into it.
struct DiskSetup {
    TempWindowsDir windows;
    std::filesystem::path raw = windows.File("output.raw");
    DiskSetup() { test::UseDiskAudio(raw); }

    // Closes the output, so that the driver has written everything, and measures it.
    DiskAudio Heard() const {
        CloseAudioOutput();
        return test::MeasureDiskAudio(raw);
    }
};

TEST(Sound, PlaysAWaveFileToItsEndBeforeReturning) {
    EXPECT_IN_FRESH_PROCESS([] {
        DiskSetup setup;
        test::WriteToneWave(setup.windows.File("tone.wav"), Tone{.seconds = 0.5});

        const Playing played = TimedPlay(setup.windows.File("tone.wav").string(), SND_NODEFAULT);
        const DiskAudio heard = setup.Heard();

        EXPECT_NE(played.result, 0);
        EXPECT_GE(played.seconds, 0.5 - TimingSlack);
        EXPECT_LT(played.seconds, 0.5 + 0.5);
        EXPECT_NEAR(heard.NonSilentSeconds(), 0.5, 0.03);
        // Half of full scale, as written, in both channels of the output.
        EXPECT_NEAR(heard.peak, 16384, 800);
    });
}

TEST(Sound, FindsABareNameInTheWindowsDirectoryWhateverItsCase) {
    EXPECT_IN_FRESH_PROCESS([] {
        DiskSetup setup;
        test::WriteToneWave(setup.windows.File("Edge.Wav"), Tone{.seconds = 0.2});
        const std::vector<std::string> names = {"Edge.Wav", "edge.wav", "EDGE.WAV",
                                                (setup.windows.Path() / "EDGE.wav").string()};

        for (const std::string& name : names) {
            const Playing played = TimedPlay(name, SND_NODEFAULT);
            EXPECT_NE(played.result, 0) << name;
            EXPECT_GE(played.seconds, 0.2 - TimingSlack) << name;
        }
        EXPECT_NEAR(setup.Heard().NonSilentSeconds(), 0.2 * static_cast<double>(names.size()), 0.1);
    });
}

TEST(Sound, PrefersTheCurrentDirectoryToTheWindowsDirectory) {
    EXPECT_IN_FRESH_PROCESS([] {
        DiskSetup setup;
        const std::filesystem::path current = setup.windows.File("current");
        std::filesystem::create_directory(current);
        test::WriteToneWave(current / "same.wav", Tone{.seconds = 0.1});
        test::WriteToneWave(setup.windows.File("same.wav"), Tone{.seconds = 0.6});
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(current);

        const Playing played = TimedPlay("same.wav", SND_NODEFAULT);

        std::filesystem::current_path(before);
        EXPECT_NE(played.result, 0);
        EXPECT_NEAR(setup.Heard().NonSilentSeconds(), 0.1, 0.03);
    });
}

std::string NoiseBytes() {
    std::mt19937 generator(20240601);
    std::string bytes(4000, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// Files that cannot be played, each written into the Windows directory under its name.
struct Unplayable {
    std::string name;
    std::optional<std::string> contents;  // none: the file does not exist
};

std::vector<Unplayable> UnplayableFiles() {
    using namespace std::string_literals;
    return {
        {"missing.wav", std::nullopt},
        {"empty.wav", ""},
        {"noise.wav", NoiseBytes()},
        {"header-only.wav", "RIFF\x24\x10\0\0WAVEfmt "s},
        {"not-a-wave.wav", "MThd\0\0\0\x06 a MIDI file is no wave file"s},
    };
}

void WriteUnplayable(const TempWindowsDir& windows, const Unplayable& file) {
    if (file.contents)
        windows.Write(file.name, *file.contents);
}

TEST(Sound, AnUnplayableFileWithNoDefaultGivesSilenceAtOnce) {
    EXPECT_IN_FRESH_PROCESS([] {
        DiskSetup setup;
        for (const Unplayable& file : UnplayableFiles()) {
            WriteUnplayable(setup.windows, file);
            const Playing played = TimedPlay(file.name, SND_NODEFAULT);
            EXPECT_EQ(played.result, 0) << file.name;
            EXPECT_LT(played.seconds, 0.1) << file.name;
        }
        // Long enough for the output to write some of its silence, and for a sound that was
        // started but not waited for to be heard.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const DiskAudio heard = setup.Heard();
        EXPECT_GT(heard.Seconds(), 0.1);
        EXPECT_EQ(heard.peak, 0);
    });
}

TEST(Sound, AWaveFileOver64MegabytesIsUnplayableAndNotRead) {
    EXPECT_IN_FRESH_PROCESS([] {
        DiskSetup setup;
        // A good header, then 2 GB of a sparse file: reading it whole would take gigabytes.
        setup.windows.Write("huge.wav", test::ToneWaveBytes(Tone{}));
        std::filesystem::resize_file(setup.windows.File("huge.wav"), 2ULL << 30);
        const Playing played = TimedPlay("huge.wav", SND_NODEFAULT);
        EXPECT_EQ(played.result, 0);
        EXPECT_LT(played.seconds, 0.1);
    });
}

TEST(Sound, AnUnplayableFileOtherwiseGivesTheDefaultSound) {
    EXPECT_IN_FRESH_PROCESS([] {
        DiskSetup setup;
        // The default sound lies next to the program; played by its own name it shows how
        // long it lasts.
        const Playing reference = TimedPlay(DefaultSystemSoundFile, SND_NODEFAULT);
        ASSERT_NE(reference.result, 0);
        ASSERT_GT(reference.seconds, 0.1);

        for (const Unplayable& file : UnplayableFiles()) {
            WriteUnplayable(setup.windows, file);
            const Playing played = TimedPlay(file.name, SND_SYNC);
            EXPECT_NE(played.result, 0) << file.name;
            EXPECT_GE(played.seconds, reference.seconds - TimingSlack) << file.name;
            EXPECT_LT(played.seconds, reference.seconds + 0.3) << file.name;
        }
        EXPECT_GT(setup.Heard().NonSilentSeconds(),
                  0.8 * reference.seconds * static_cast<double>(UnplayableFiles().size() + 1));
    });
}

TEST(Sound, TheProgramsOwnEdgeSoundIsShortAndAudible) {
    EXPECT_IN_FRESH_PROCESS([] {
        DiskSetup setup;
        const Playing played = TimedPlay("ow!.wav", SND_NODEFAULT);
        const DiskAudio heard = setup.Heard();
        EXPECT_NE(played.result, 0);
        EXPECT_GT(heard.NonSilentSeconds(), 0.1);
        EXPECT_LT(played.seconds, 0.7);
        EXPECT_GT(heard.peak, 16000);
    });
}

TEST(Sound, AFileChangedOnDiskIsPlayedAsItIsNow) {
    EXPECT_IN_FRESH_PROCESS([] {
        DiskSetup setup;
        const std::filesystem::path file = setup.windows.File("edge.wav");

        test::WriteToneWave(file, Tone{.seconds = 0.1});
        const Playing shortTone = TimedPlay("edge.wav", SND_NODEFAULT);
        test::WriteToneWave(file, Tone{.seconds = 0.5});
        const Playing longTone = TimedPlay("edge.wav", SND_NODEFAULT);
        setup.windows.Write("edge.wav", NoiseBytes());
        const Playing noise = TimedPlay("edge.wav", SND_NODEFAULT);

        EXPECT_LT(shortTone.seconds, 0.3);
        EXPECT_GE(longTone.seconds, 0.5 - TimingSlack);
        EXPECT_EQ(noise.result, 0);
        EXPECT_NEAR(setup.Heard().NonSilentSeconds(), 0.6, 0.05);
    });
}

TEST(Sound, TheDiskDriverIsOneDevice) {
    EXPECT_IN_FRESH_PROCESS([] {
        DiskSetup setup;
        EXPECT_EQ(waveOutGetNumDevs(), 1U);
        CloseAudioOutput();
    });
}

// This machine has no sound card: ALSA, the driver SDL picks on such a machine, opens none.
TEST(Sound, WithoutADeviceNothingPlaysAndNothingWaits) {
    if (std::filesystem::exists("/dev/snd"))
        GTEST_SKIP() << "this machine has a sound card";
    EXPECT_IN_FRESH_PROCESS([] {
        TempWindowsDir windows;
        test::WriteToneWave(windows.File("tone.wav"), Tone{.seconds = 0.5});
        setenv("SDL_AUDIODRIVER", "alsa", 1);

        EXPECT_EQ(waveOutGetNumDevs(), 0U);
        // The output that failed to open once is not waited for again.
        for (unsigned flags : {SND_SYNC, SND_NODEFAULT}) {
            const Playing played = TimedPlay("tone.wav", flags);
            EXPECT_EQ(played.result, 0);
            EXPECT_LT(played.seconds, 0.01);
        }
    });
}

}  // namespace
}  // namespace kestsss::platform
