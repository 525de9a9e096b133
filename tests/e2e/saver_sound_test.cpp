// The edge sound as it reaches the audio output: SDL's disk driver writes all that plays to
// the run's audio file, in real time.
#include <gtest/gtest.h>

#include <cmath>

#include "e2e/harness.h"
#include "support/tone_wave.h"

namespace kestsss::e2e {
namespace {

// At 50 pixels a step the face crosses the 640 x 480 screen in about a tenth of a second.
const Settings FastBounce{{"Speed", "50"}, {"Method", "Bounce"}};

// Watches the face until its horizontal movement has turned `turns` times, each turn an edge
// event; whether it did within `timeout`.
bool SeenTurning(SaverRun& run, int turns, std::chrono::milliseconds timeout) {
    std::optional<int> lastLeft;
    int lastDirection = 0;
    int seen = 0;
    return WaitUntil(
        [&] {
            const std::optional<Box> face = run.X().Capture().FaceStrokes();
            if (!face) {
                return false;
            }
            if (lastLeft && face->left != *lastLeft) {
                const int direction = face->left > *lastLeft ? 1 : -1;
                seen += lastDirection != 0 && direction != lastDirection ? 1 : 0;
                lastDirection = direction;
            }
            lastLeft = face->left;
            return seen >= turns;
        },
        timeout, 10ms);
}

bool SoundHeard(const test::DiskAudio& audio) {
    return audio.NonSilentSeconds() > 0.1 && audio.peak > 1000;
}

struct SoundCase {
    const char* name;
    Settings settings;
    bool heard;
};

void PrintTo(const SoundCase& soundCase, std::ostream* out) {
    *out << soundCase.name;
}

class SaverEdgeSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SaverEdgeSound, PlaysAtTheEdgesUnlessSwitchedOff) {
    SaverRun run;
    Settings settings = FastBounce;
    settings.insert(settings.end(), GetParam().settings.begin(), GetParam().settings.end());
    run.Write(settings);
    run.Start();
    ASSERT_TRUE(run.WaitUntilShown());
    if (GetParam().heard) {
        EXPECT_TRUE(WaitUntil([&] { return SoundHeard(run.Audio()); }, 5s))
            << "nothing but silence reached the audio output";
    } else {
        ASSERT_TRUE(SeenTurning(run, 3, 5s)) << "the face did not bounce off the sides";
        const test::DiskAudio audio = run.Audio();
        EXPECT_EQ(audio.nonSilentFrames, 0U) << "peak " << audio.peak;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SaverEdgeSound,
    ::testing::Values(SoundCase{"DefaultSound", {}, true},
                      SoundCase{"Muted", {{"Mute", "True"}}, false},
                      SoundCase{"MuteInLowerCaseDoesNotMute", {{"Mute", "true"}}, true},
                      SoundCase{"UnmutedExplicitly", {{"Mute", "False"}}, true},
                      SoundCase{"MissingSoundFileIsSilence",
                                {{"Sound", "/nonexistent/kestsss/none.wav"}},
                                false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The frequency of a tone from its zero crossings in the left channel; silence between the
// sounds has none.
double ToneHertz(const std::filesystem::path& rawFile, const test::DiskAudio& audio) {
    const std::string bytes = ReadWholeFile(rawFile).value_or("");
    const std::size_t frameBytes = 2 * test::DiskAudioChannels;
    int crossings = 0;
    int previous = 0;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += frameBytes) {
        const auto sample = static_cast<std::int16_t>(
            static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
        const int sign = sample > 64 ? 1 : sample < -64 ? -1 : 0;
        if (sign != 0) {
            crossings += previous != 0 && sign != previous ? 1 : 0;
            previous = sign;
        }
    }
    return crossings / 2.0 / audio.NonSilentSeconds();
}

TEST(SaverEdgeSoundFile, PlaysTheWaveFileOfTheSoundSetting) {
    SaverRun run;
    const std::filesystem::path tone = run.Scratch().File("tone.wav");
    test::WriteToneWave(tone, {.hertz = 1000, .seconds = 0.3, .amplitude = 0.5});
    Settings settings = FastBounce;
    settings.emplace_back("Sound", tone.string());
    run.Write(settings);
    run.Start();
    ASSERT_TRUE(run.WaitUntilShown());
    ASSERT_TRUE(WaitUntil([&] { return run.Audio().NonSilentSeconds() > 0.5; }, 5s));
    const test::DiskAudio audio = run.Audio();
    EXPECT_NEAR(ToneHertz(run.AudioFile(), audio), 1000, 100);
    EXPECT_NEAR(audio.peak, 0.5 * 32767, 0.1 * 32767);
}

}  // namespace
}  // namespace kestsss::e2e
