// The music control on a real output: SDL's disk driver writes what it plays, and the
// tests listen to that. The output opens once per process with the driver named at that
// moment, so every case runs in a fresh copy of this program.
#include "music/music_control.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/sound.h"
#include "support/audio_analysis.h"
#include "support/cd_image.h"
#include "support/fresh_process.h"
#include "support/midi_file.h"
#include "support/music_run.h"
#include "support/tone_wave.h"

namespace kestsss::platform {
namespace {

using namespace std::chrono_literals;
using test::MusicRun;
using test::Tone;

// How far the output's position at an event may stray from where the piece stands: the
// output runs ahead of the event loop by a mixer buffer or two, the driver's file lags by
// its write buffer, and a busy machine delays the event loop.
constexpr double Slack = 0.2;

bool OpenAndPlay(MusicControl& music, std::string_view type, const std::string& file = {}) {
    music.SetDeviceType(type);
    music.SetFileName(file);
    return music.SetCommand("open") && music.SetCommand("play");
}

std::string Path(const MusicRun& run, const std::string& name) {
    return run.Windows().File(name).string();
}

TEST(MusicControl, PlaysAWaveFileToItsEndRaisesDoneOnceAndPlaysItAgain) {
    EXPECT_IN_FRESH_PROCESS([] {
        MusicRun run;
        test::WriteToneWave(run.Windows().File("tone.wav"), Tone{.seconds = 0.6});
        MusicControl& music = run.Music();

        music.SetDeviceType("WaveAudio");
        music.SetFileName(Path(run, "tone.wav"));
        EXPECT_TRUE(music.SetCommand("Open"));
        EXPECT_TRUE(music.IsOpen());
        EXPECT_EQ(music.Tracks(), 1);
        const std::size_t started = run.Now();
        EXPECT_TRUE(music.SetCommand("PLAY"));
        ASSERT_TRUE(run.WaitForDone(1, 3s));
        EXPECT_NEAR(test::Seconds(run.Now() - started), 0.6, Slack);
        MusicRun::RunFor(500ms);
        EXPECT_EQ(run.DoneCount(), 1);

        EXPECT_TRUE(music.SetCommand("prev"));
        EXPECT_TRUE(music.SetCommand("play"));
        ASSERT_TRUE(run.WaitForDone(2, 3s));
        EXPECT_NEAR(run.Measured().NonSilentSeconds(), 1.2, 0.05);
    });
}

TEST(MusicControl, StopKeepsThePlaceForTheNextPlay) {
    EXPECT_IN_FRESH_PROCESS([] {
        MusicRun run;
        test::WriteToneWave(run.Windows().File("tone.wav"), Tone{.seconds = 1.0});
        MusicControl& music = run.Music();

        ASSERT_TRUE(OpenAndPlay(music, "WaveAudio", Path(run, "tone.wav")));
        MusicRun::RunFor(400ms);
        EXPECT_TRUE(music.SetCommand("stop"));
        MusicRun::RunFor(400ms);
        EXPECT_EQ(run.DoneCount(), 0);
        const std::size_t resumed = run.Now();
        EXPECT_TRUE(music.SetCommand("play"));
        ASSERT_TRUE(run.WaitForDone(1, 3s));

        EXPECT_NEAR(test::Seconds(run.Now() - resumed), 0.6, Slack);
        EXPECT_NEAR(run.Measured().NonSilentSeconds(), 1.0, 0.05);
    });
}

// Each note of a tune of `keys`, `noteSeconds` each, sounds in its own stretch of what was
// heard and at its pitch: the note's fundamental holds a good part of what is heard there,
// and the semitones on either side of it little. Heard at another rate or tempo, the notes
// would fall at other pitches and times.
void ExpectNotesHeard(const std::vector<int16_t>& samples, int rate, const std::vector<int>& keys,
                      double noteSeconds) {
    const auto onset = std::find_if(samples.begin(), samples.end(),
                                    [](int16_t sample) { return std::abs(sample) > 1000; });
    ASSERT_NE(onset, samples.end()) << "nothing was heard";
    const auto first = static_cast<std::size_t>(onset - samples.begin());
    const auto frameAt = [&](double seconds) {
        return first + static_cast<std::size_t>(seconds * rate);
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The middle of the note's time, without its attack and the next note's.
        const double start = static_cast<double>(i) * noteSeconds;
        ASSERT_LE(frameAt(start + noteSeconds), samples.size()) << "the tune was cut short";
        const std::vector<int16_t> note(samples.begin() + frameAt(start + 0.05),
                                        samples.begin() + frameAt(start + noteSeconds - 0.05));
        const double hertz = test::KeyHertz(keys[i]);
        const double own = test::AmplitudeAt(note, rate, hertz);
        EXPECT_GT(own, 0.3 * test::SineAmplitudeOf(note)) << "key " << keys[i];
        for (const double semitone : {-1.0, 1.0}) {
            EXPECT_LT(test::AmplitudeAt(note, rate, hertz * std::pow(2.0, semitone / 12)),
                      0.3 * own)
                << "key " << keys[i] << ", a semitone " << (semitone < 0 ? "below" : "above");
        }
    }
}

TEST(MusicControl, PlaysAMidiFileThroughTheSequencerWhateverTheCaseOfItsName) {
    EXPECT_IN_FRESH_PROCESS([] {
        MusicRun run;
        const std::vector<int> keys{60, 64, 67, 72};
        constexpr double NoteSeconds = 0.25;
        test::WriteMidiFile(run.Windows().File("Tune.MID"), keys, NoteSeconds);
        MusicControl& music = run.Music();

        const std::size_t started = run.Now();
        ASSERT_TRUE(OpenAndPlay(music, "Sequencer", Path(run, "tune.mid")));
        // The tune lasts a second; the synthesiser lets its last note ring out before the
        // piece counts as ended.
        ASSERT_TRUE(run.WaitForDone(1, 10s));
        const double length = test::Seconds(run.Now() - started, test::DiskAudioMidiRate);
        EXPECT_GT(length, 1.0);
        EXPECT_LT(length, 6.0);

        const test::DiskAudio heard = run.Measured(test::DiskAudioMidiRate);
        EXPECT_GT(heard.peak, 3000);
        EXPECT_GT(heard.NonSilentSeconds(), 0.9);
        ExpectNotesHeard(run.Heard(started), test::DiskAudioMidiRate, keys, NoteSeconds);
    });
}

std::string NoiseBytes() {
    std::mt19937 generator(19920406);
    std::string bytes(4000, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// Media that cannot be opened: a device type, and the file it is given (for a disc, the
// image named in KESTSSS_CD_DEVICE), written into the Windows directory under its name
// unless it has no contents.
struct Unopenable {
    std::string name;
    std::string type;
    std::string file;
    std::optional<std::string> contents;
};

std::vector<Unopenable> UnopenableMedia() {
    using namespace std::string_literals;
    const std::string wave = test::ToneWaveBytes(Tone{});
    const std::string brokenMidi = "MThd\0\0\0\x06 this is no MIDI file at all"s;
    std::string truncatedMidi = test::MidiFileBytes({60, 62, 64}, 0.25);
    truncatedMidi.resize(truncatedMidi.size() - 5);
    return {
        {"MissingWave", "WaveAudio", "missing.wav", std::nullopt},
        {"NoFileSelected", "WaveAudio", "No file selected", std::nullopt},
        {"EmptyFile", "WaveAudio", "empty.wav", ""},
        {"Noise", "WaveAudio", "noise.wav", NoiseBytes()},
        {"Text", "WaveAudio", "notes.txt", "a text file, no sound in it\n"},
        {"BrokenMidiAsWave", "WaveAudio", "broken.mid", brokenMidi},
        {"MissingMidi", "Sequencer", "missing.mid", std::nullopt},
        {"BrokenMidi", "Sequencer", "broken.mid", brokenMidi},
        {"TruncatedMidi", "Sequencer", "truncated.mid", truncatedMidi},
        {"WaveOnTheSequencer", "Sequencer", "tone.wav", wave},
        {"UnknownDeviceType", "Videodisc", "tone.wav", wave},
        {"NoDeviceType", "", "tone.wav", wave},
        {"MissingDiscImage", "CDAudio", "missing.cue", std::nullopt},
        {"CueSheetOfNothing", "CDAudio", "nothing.cue", "FILE \"none.bin\" BINARY\n"},
        {"NoiseAsDiscImage", "CDAudio", "noise.bin", NoiseBytes()},
    };
}

TEST(MusicControl, WhatCannotBeOpenedLeavesTheControlClosedAndSilent) {
    EXPECT_IN_FRESH_PROCESS([] {
        MusicRun run;
        MusicControl& music = run.Music();
        std::filesystem::create_directory(run.Windows().File("folder.wav"));
        std::vector<Unopenable> media = UnopenableMedia();
        media.push_back({"Directory", "WaveAudio", "folder.wav", std::nullopt});
        // Files the program must not read, or not even open the usual way: sparse files of
        // 2 GB behind a good header, and FIFOs (opening one would block for ever).
        for (const auto& [name, header] :
             {std::pair{"huge.wav", test::ToneWaveBytes(Tone{})},
              std::pair{"huge.mid", test::MidiFileBytes({60, 62, 64}, 0.25)}}) {
            run.Windows().Write(name, header);
            std::filesystem::resize_file(run.Windows().File(name), 2ULL << 30);
        }
        media.push_back({"HugeWave", "WaveAudio", "huge.wav", std::nullopt});
        media.push_back({"HugeMidi", "Sequencer", "huge.mid", std::nullopt});
        ASSERT_EQ(mkfifo(run.Windows().File("fifo.bin").c_str(), 0600), 0);
        ASSERT_EQ(mkfifo(run.Windows().File("sheet.bin").c_str(), 0600), 0);
        media.push_back({"FifoAsDiscImage", "CDAudio", "fifo.bin", std::nullopt});
        media.push_back({"CueSheetOfAFifo", "CDAudio", "sheet.cue",
                         "FILE \"sheet.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"});
        media.push_back({"CueSheetNamingAFifo", "CDAudio", "named.cue",
                         "FILE \"fifo.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"});

        for (const Unopenable& medium : media) {
            if (medium.contents)
                run.Windows().Write(medium.file, *medium.contents);
            const std::string path =
                medium.file == "No file selected" ? medium.file : Path(run, medium.file);
            setenv("KESTSSS_CD_DEVICE", path.c_str(), 1);
            music.SetDeviceType(medium.type);
            music.SetFileName(path);
            EXPECT_FALSE(music.SetCommand("open")) << medium.name;
            EXPECT_FALSE(music.IsOpen()) << medium.name;
            EXPECT_EQ(music.Tracks(), 0) << medium.name;
        }
        // This machine has no CD drive, so its default drive has no disc.
        if (!std::filesystem::exists("/dev/cdrom") && !std::filesystem::exists("/dev/sr0")) {
            unsetenv("KESTSSS_CD_DEVICE");
            music.SetDeviceType("CDAudio");
            EXPECT_FALSE(music.SetCommand("open")) << "the default drive";
        }
        // Nothing open: every command is refused, and nothing happens.
        for (const char* command : {"play", "prev", "next", "stop", "close", "rewind", ""})
            EXPECT_FALSE(music.SetCommand(command)) << command;
        MusicRun::RunFor(300ms);
        const test::DiskAudio heard = run.Measured();
        EXPECT_GT(heard.Seconds(), 0.2);
        EXPECT_EQ(heard.peak, 0);
        EXPECT_EQ(run.DoneCount(), 0);
    });
}

TEST(MusicControl, AFailedOpenLeavesTheOpenMediumPlaying) {
    EXPECT_IN_FRESH_PROCESS([] {
        MusicRun run;
        test::WriteToneWave(run.Windows().File("tone.wav"), Tone{.seconds = 0.8});
        MusicControl& music = run.Music();
        ASSERT_TRUE(OpenAndPlay(music, "WaveAudio", Path(run, "tone.wav")));

        music.SetFileName(Path(run, "missing.wav"));
        EXPECT_FALSE(music.SetCommand("open"));
        EXPECT_TRUE(music.IsOpen());

        ASSERT_TRUE(run.WaitForDone(1, 3s));
        EXPECT_NEAR(run.Measured().NonSilentSeconds(), 0.8, 0.05);
    });
}

// Pieces that end as soon as they start: a MIDI file whose one track holds no event the
// synthesiser knows, and a wave file of two samples.
TEST(MusicControl, APieceThatEndsAtOnceComesRoundNoMoreThanFiveTimesASecond) {
    EXPECT_IN_FRESH_PROCESS([] {
        using namespace std::string_literals;
        MusicRun run;
        const std::string track = "\0\x3C\x64\0\xFF\x2F\0"s;  // a note without its status
        run.Windows().Write("senseless.mid", "MThd\0\0\0\x06\0\0\0\x01\x01\xE0MTrk\0\0\0"s +
                                                 static_cast<char>(track.size()) + track);
        test::WriteToneWave(run.Windows().File("blip.wav"), Tone{.seconds = 0.0001});
        MusicControl& music = run.Music();
        QObject::connect(&music, &MusicControl::Done, [&music] {
            music.SetCommand("prev");
            music.SetCommand("play");
        });

        for (const auto& [type, file] :
             {std::pair{"Sequencer", "senseless.mid"}, std::pair{"WaveAudio", "blip.wav"}}) {
            const int before = run.DoneCount();
            ASSERT_TRUE(OpenAndPlay(music, type, Path(run, file))) << type;
            MusicRun::RunFor(1000ms);
            music.SetCommand("close");
            EXPECT_GE(run.DoneCount() - before, 2) << type;
            EXPECT_LE(run.DoneCount() - before, 5) << type;
        }
    });
}

// An end that happened while the event loop was busy is already queued when the next
// command comes. A command that stops or moves the piece makes it stale; one that cannot
// be carried out changes nothing, and the end still arrives.
struct QueuedEndCase {
    std::string name;
    std::string type;
    std::string command;
    int doneCount;
};

TEST(MusicControl, AnEndQueuedBeforeACommandIsDeliveredOnlyIfTheCommandChangedNothing) {
    EXPECT_IN_FRESH_PROCESS([] {
        MusicRun run;
        test::WriteToneWave(run.Windows().File("tone.wav"), Tone{.seconds = 0.2});
        const std::filesystem::path disc =
            test::MakeCdImage(run.Windows().Path(), "disc", {{300, 0.5}, {600, 0.5}});
        ASSERT_FALSE(disc.empty());
        setenv("KESTSSS_CD_DEVICE", disc.c_str(), 1);
        const std::vector<QueuedEndCase> cases = {
            {"WaveStop", "WaveAudio", "stop", 0},   {"WavePrev", "WaveAudio", "prev", 0},
            {"WaveClose", "WaveAudio", "close", 0}, {"WaveNextPastTheEnd", "WaveAudio", "next", 1},
            {"DiscNext", "CDAudio", "next", 0},     {"DiscStop", "CDAudio", "stop", 0},
        };
        MusicControl& music = run.Music();

        for (const QueuedEndCase& queued : cases) {
            const int before = run.DoneCount();
            ASSERT_TRUE(OpenAndPlay(music, queued.type, Path(run, "tone.wav"))) << queued.name;
            // The first track of the disc lasts a second, the wave a fifth of one.
            std::this_thread::sleep_for(queued.type == "CDAudio" ? 1400ms : 600ms);
            music.SetCommand(queued.command);
            MusicRun::RunFor(400ms);
            EXPECT_EQ(run.DoneCount() - before, queued.doneCount) << queued.name;
            music.SetCommand("close");
        }
    });
}

// The edge sounds play on the mixer's channels while the music has its own stream.
class MusicUnderAnEdgeSound : public ::testing::TestWithParam<std::string> {};

TEST_P(MusicUnderAnEdgeSound, BothAreHeard) {
    EXPECT_IN_FRESH_PROCESS([type = GetParam()] {
        MusicRun run;
        constexpr int MusicHertz = 300;
        constexpr int EdgeHertz = 2400;
        test::WriteToneWave(run.Windows().File("music.wav"),
                            Tone{.hertz = MusicHertz, .seconds = 2.0, .amplitude = 0.25});
        const std::filesystem::path disc =
            test::MakeCdImage(run.Windows().Path(), "disc", {{MusicHertz, 0.25}}, 2);
        setenv("KESTSSS_CD_DEVICE", disc.c_str(), 1);
        test::WriteToneWave(run.Windows().File("edge.wav"),
                            Tone{.hertz = EdgeHertz, .seconds = 0.3, .amplitude = 0.25});

        const std::size_t started = run.Now();
        ASSERT_TRUE(OpenAndPlay(run.Music(), type, Path(run, "music.wav")));
        MusicRun::RunFor(600ms);
        EXPECT_NE(sndPlaySound(Path(run, "edge.wav"), SND_NODEFAULT), 0);
        ASSERT_TRUE(run.WaitForDone(1, 4s));

        int musicAlone = 0;
        int together = 0;
        for (const test::AudioWindow& window : test::AudioWindows(run.Heard(started))) {
            if (window.peak < 4000)
                continue;
            if (std::abs(window.hertz - MusicHertz) < 0.1 * MusicHertz)
                ++musicAlone;
            else if (window.peak > 10000 && window.hertz > 2 * MusicHertz)
                ++together;
        }
        // Two seconds of music, of which the edge sound covers a third of a second, louder
        // than either alone and higher in pitch.
        EXPECT_NEAR(musicAlone * test::AnalysisWindowSeconds, 1.7, 0.15);
        EXPECT_NEAR(together * test::AnalysisWindowSeconds, 0.3, 0.1);
    });
}

INSTANTIATE_TEST_SUITE_P(Devices, MusicUnderAnEdgeSound, ::testing::Values("WaveAudio", "CDAudio"));

// This machine has no sound card: ALSA, the driver SDL picks on such a machine, opens none.
TEST(MusicControl, WithoutAnOutputDeviceNothingOpens) {
    if (std::filesystem::exists("/dev/snd"))
        GTEST_SKIP() << "this machine has a sound card";
    EXPECT_IN_FRESH_PROCESS([] {
        MusicRun run;
        setenv("SDL_AUDIODRIVER", "alsa", 1);
        test::WriteToneWave(run.Windows().File("tone.wav"), Tone{});
        test::WriteMidiFile(run.Windows().File("tune.mid"));
        const std::filesystem::path disc =
            test::MakeCdImage(run.Windows().Path(), "disc", {{300, 0.5}});
        setenv("KESTSSS_CD_DEVICE", disc.c_str(), 1);
        MusicControl& music = run.Music();

        for (const auto& [type, file] :
             {std::pair{"WaveAudio", "tone.wav"}, std::pair{"Sequencer", "tune.mid"},
              std::pair{"CDAudio", ""}}) {
            music.SetDeviceType(type);
            music.SetFileName(Path(run, file));
            EXPECT_FALSE(music.SetCommand("open")) << type;
            EXPECT_FALSE(music.IsOpen()) << type;
        }
    });
}

}  // namespace
}  // namespace kestsss::platform
