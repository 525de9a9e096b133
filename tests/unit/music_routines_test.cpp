// StartMusic and RestartMusic on a real music control: the settings come from control.ini
// in the test's Windows directory, the completion event reaches RestartMusic through the
// event loop as in a saver run, and SDL's disk driver writes what is heard.
#include "saver/music.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "music/music_control.h"
#include "support/audio_analysis.h"
#include "support/cd_image.h"
#include "support/fresh_process.h"
#include "support/midi_file.h"
#include "support/music_run.h"
#include "support/tone_wave.h"

namespace kestsss {
namespace {

using namespace std::chrono_literals;
using Settings = std::vector<std::pair<std::string, std::string>>;

// A saver run's music: its settings written, StartMusic to come, and every completion
// handled by RestartMusic, noting where the output stood and what TracksLeft became.
struct SaverMusic : test::MusicRun {
    RunState state;
    std::vector<std::size_t> restartedAt;
    std::vector<std::int32_t> tracksLeft;

    SaverMusic() {
        QObject::connect(&Music(), &platform::MusicControl::Done, [this] {
            RestartMusic(Music(), state);
            restartedAt.push_back(Now());
            tracksLeft.push_back(state.TracksLeft);
        });
    }

    void Write(const Settings& settings) const {
        std::string text = "[Screen Saver.Kest's]\r\n";
        for (const auto& [key, value] : settings)
            text += key + "=" + value + "\r\n";
        Windows().Write("control.ini", text);
    }
    std::string Path(const std::string& name) const { return Windows().File(name).string(); }
};

int Peak(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t sample : samples)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    return peak;
}

struct RepeatingKind {
    std::string name;
    std::string kind;
    std::string file;
    bool notifyAfterStart;
    std::chrono::milliseconds pieceTimeout;
};

void PrintTo(const RepeatingKind& repeating, std::ostream* out) {
    *out << repeating.name;
}

class MusicThatRepeats : public ::testing::TestWithParam<RepeatingKind> {};

TEST_P(MusicThatRepeats, IsHeardAgainEachTimeItEnds) {
    EXPECT_IN_FRESH_PROCESS([repeating = GetParam()] {
        SaverMusic run;
        test::WriteMidiFile(run.Windows().File("tune.mid"));
        test::WriteToneWave(run.Windows().File("tone.wav"), test::Tone{.seconds = 0.5});
        run.Write({{"Background Music", repeating.kind},
                   {"Background Music File", run.Path(repeating.file)}});

        StartMusic(run.Music());
        EXPECT_TRUE(run.Music().IsOpen());
        // A wave file starts without the switch and still comes round again.
        EXPECT_EQ(run.Music().Notify(), repeating.notifyAfterStart);
        ASSERT_TRUE(run.WaitForDone(2, 2 * repeating.pieceTimeout));
        EXPECT_TRUE(run.Music().Notify());

        const std::size_t firstEnd = run.restartedAt[0];
        const std::size_t secondEnd = run.restartedAt[1];
        EXPECT_GT(Peak(run.Heard(0, firstEnd)), 3000);
        EXPECT_GT(Peak(run.Heard(firstEnd, secondEnd)), 3000);
        EXPECT_EQ(run.state.TracksLeft, 0);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MusicThatRepeats,
    ::testing::Values(RepeatingKind{"Midi", "MIDI", "tune.mid", true, 8s},
                      RepeatingKind{"WaveFile", "Other", "tone.wav", false, 2s},
                      RepeatingKind{"MidiFileAsOtherMedia", "Other", "tune.mid", false, 8s}),
    [](const auto& testCase) { return testCase.param.name; });

struct Disc {
    std::string name;
    std::vector<test::CdTrackTone> tracks;
};

void PrintTo(const Disc& disc, std::ostream* out) {
    *out << disc.name;
}

class DiscMusic : public ::testing::TestWithParam<Disc> {};

TEST_P(DiscMusic, PlaysTrackAfterTrackThenStartsOverFromTheFirst) {
    EXPECT_IN_FRESH_PROCESS([disc = GetParam()] {
        SaverMusic run;
        const std::filesystem::path cue =
            test::MakeCdImage(run.Windows().Path(), "disc", disc.tracks);
        setenv("KESTSSS_CD_DEVICE", cue.c_str(), 1);
        run.Write({{"Background Music", "CD Audio"}});

        StartMusic(run.Music());
        EXPECT_TRUE(run.Music().Notify());
        ASSERT_TRUE(run.WaitForDone(4, 8s));
        test::MusicRun::RunFor(500ms);

        // Three audio tracks: counted at the first end (13) and moved on; moved on while
        // TracksLeft - 10 is greater than 1; then the disc is opened afresh.
        EXPECT_EQ(run.tracksLeft, (std::vector<std::int32_t>{12, 11, 13, 12}));
        std::vector<int> heard;
        std::vector<double> seconds;
        for (const test::ToneStretch& stretch : test::ToneStretches(run.Heard())) {
            heard.push_back(static_cast<int>(std::lround(stretch.hertz / 100.0) * 100));
            seconds.push_back(stretch.seconds);
        }
        EXPECT_EQ(heard, (std::vector{300, 600, 1200, 300, 600}));
        // Each track once: a track played twice in a row is one stretch of twice the length.
        for (std::size_t i = 0; i + 1 < seconds.size(); ++i)
            EXPECT_NEAR(seconds[i], 1.0, 0.05) << heard[i] << " Hz";
    });
}

// An enhanced disc holds its CD-ROM part in a data track after the audio.
INSTANTIATE_TEST_SUITE_P(
    Discs, DiscMusic,
    ::testing::Values(Disc{"AudioOnly", {{300, 0.3}, {600, 0.4}, {1200, 0.5}}},
                      Disc{"DataTrackLast", {{300, 0.3}, {600, 0.4}, {1200, 0.5}, {.data = true}}}),
    [](const auto& testCase) { return testCase.param.name; });

struct Silent {
    std::string name;
    Settings settings;
};

TEST(BackgroundMusic, NothingPlaysWithoutAPlayableKindAndMedium) {
    EXPECT_IN_FRESH_PROCESS([] {
        SaverMusic run;
        test::WriteMidiFile(run.Windows().File("tune.mid"));
        setenv("KESTSSS_CD_DEVICE", run.Path("missing.cue").c_str(), 1);
        const std::string tune = run.Path("tune.mid");
        const std::vector<Silent> cases = {
            {"KindInLowerCase", {{"Background Music", "midi"}, {"Background Music File", tune}}},
            {"None", {{"Background Music", "None"}, {"Background Music File", tune}}},
            {"NoSettings", {}},
            {"MissingMidiFile",
             {{"Background Music", "MIDI"}, {"Background Music File", run.Path("gone.mid")}}},
            {"NoFileSelected",
             {{"Background Music", "Other"}, {"Background Music File", "No file selected"}}},
            {"NoDisc", {{"Background Music", "CD Audio"}}},
        };

        for (const Silent& silent : cases) {
            run.Write(silent.settings);
            StartMusic(run.Music());
            EXPECT_FALSE(run.Music().IsOpen()) << silent.name;
        }
        test::MusicRun::RunFor(300ms);
        EXPECT_EQ(run.DoneCount(), 0);
        EXPECT_EQ(run.Measured().peak, 0);
    });
}

// This machine has no sound card: ALSA, the driver SDL picks on such a machine, opens none,
// and waveOutGetNumDevs gives 0.
TEST(BackgroundMusic, WithoutAWaveOutputDeviceNoKindPlays) {
    if (std::filesystem::exists("/dev/snd"))
        GTEST_SKIP() << "this machine has a sound card";
    EXPECT_IN_FRESH_PROCESS([] {
        SaverMusic run;
        setenv("SDL_AUDIODRIVER", "alsa", 1);
        test::WriteMidiFile(run.Windows().File("tune.mid"));
        test::WriteToneWave(run.Windows().File("tone.wav"), test::Tone{});
        const std::filesystem::path cue =
            test::MakeCdImage(run.Windows().Path(), "disc", {{300, 0.3}});
        setenv("KESTSSS_CD_DEVICE", cue.c_str(), 1);

        for (const auto& [kind, file] : {std::pair{"MIDI", "tune.mid"}, std::pair{"CD Audio", ""},
                                         std::pair{"Other", "tone.wav"}}) {
            run.Write({{"Background Music", kind}, {"Background Music File", run.Path(file)}});
            StartMusic(run.Music());
            EXPECT_FALSE(run.Music().IsOpen()) << kind;
        }
    });
}

}  // namespace
}  // namespace kestsss
