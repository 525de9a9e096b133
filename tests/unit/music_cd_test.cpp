// The music control's audio disc: a three-track BIN/CUE image made by the test, named in
// KESTSSS_CD_DEVICE and read through libcdio exactly as a drive is. Each track is a tone of
// its own pitch, so that what the disk audio driver wrote tells which track played.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "music/music_control.h"
#include "support/audio_analysis.h"
#include "support/cd_image.h"
#include "support/fresh_process.h"
#include "support/music_run.h"

namespace kestsss::platform {
namespace {

using namespace std::chrono_literals;
using test::MusicRun;

constexpr int TrackHertz[] = {300, 600, 1200};

const std::vector<test::CdTrackTone> ThreeTracks = {
    {TrackHertz[0], 0.3}, {TrackHertz[1], 0.4}, {TrackHertz[2], 0.5}};

// A run with a disc in its drive, the three-track one unless told.
struct DiscRun : MusicRun {
    explicit DiscRun(const std::vector<test::CdTrackTone>& tracks = ThreeTracks) {
        const std::filesystem::path cue = test::MakeCdImage(Windows().Path(), "disc", tracks);
        setenv("KESTSSS_CD_DEVICE", cue.c_str(), 1);
        Music().SetDeviceType("CDAudio");
    }

    // Plays from where the disc stands until the track ends.
    void PlayToTheEnd() {
        const int before = DoneCount();
        EXPECT_TRUE(Music().SetCommand("play"));
        EXPECT_TRUE(WaitForDone(before + 1, 3s));
    }
};

// The pitches heard, one for each steady tone, with how long each lasted.
struct Heard {
    std::vector<int> hertz;
    std::vector<double> seconds;
};

Heard Tracks(const std::vector<int16_t>& samples) {
    Heard heard;
    for (const test::ToneStretch& stretch : test::ToneStretches(samples)) {
        heard.hertz.push_back(static_cast<int>(std::lround(stretch.hertz / 100.0) * 100));
        heard.seconds.push_back(stretch.seconds);
    }
    return heard;
}

TEST(CdAudio, PlaysOneTrackAtATimeMovesOnWithNextAndStartsOverWhenReopened) {
    EXPECT_IN_FRESH_PROCESS([] {
        DiscRun run;
        MusicControl& music = run.Music();
        ASSERT_TRUE(music.SetCommand("open"));
        EXPECT_EQ(music.Tracks(), 3);

        run.PlayToTheEnd();
        EXPECT_TRUE(music.SetCommand("next"));
        run.PlayToTheEnd();
        EXPECT_TRUE(music.SetCommand("next"));
        run.PlayToTheEnd();
        // Past the last track the disc stays where it was: back to the start of track 3.
        EXPECT_FALSE(music.SetCommand("next"));
        EXPECT_TRUE(music.IsOpen());
        MusicRun::RunFor(300ms);
        EXPECT_TRUE(music.SetCommand("prev"));
        run.PlayToTheEnd();
        EXPECT_TRUE(music.SetCommand("close"));
        EXPECT_TRUE(music.SetCommand("open"));
        run.PlayToTheEnd();

        const Heard heard = Tracks(run.Heard());
        EXPECT_EQ(heard.hertz, (std::vector{300, 600, 1200, 1200, 300}));
        for (double seconds : heard.seconds)
            EXPECT_NEAR(seconds, 1.0, 0.05);
    });
}

TEST(CdAudio, StopKeepsThePlaceInTheTrackAndPrevGoesBackToItsStart) {
    EXPECT_IN_FRESH_PROCESS([] {
        DiscRun run;
        MusicControl& music = run.Music();
        ASSERT_TRUE(music.SetCommand("open"));
        EXPECT_TRUE(music.SetCommand("next"));

        EXPECT_TRUE(music.SetCommand("play"));
        MusicRun::RunFor(400ms);
        EXPECT_TRUE(music.SetCommand("stop"));
        MusicRun::RunFor(300ms);
        EXPECT_EQ(run.DoneCount(), 0);
        const std::size_t resumed = run.Now();
        run.PlayToTheEnd();
        const double rest = test::Seconds(run.Now() - resumed);
        // Played again, an ended track starts over; while playing, "prev" starts it over
        // once more and playing goes on.
        MusicRun::RunFor(300ms);
        EXPECT_TRUE(music.SetCommand("play"));
        MusicRun::RunFor(500ms);
        EXPECT_TRUE(music.SetCommand("prev"));
        ASSERT_TRUE(run.WaitForDone(2, 3s));

        EXPECT_NEAR(rest, 0.6, 0.2);
        const Heard heard = Tracks(run.Heard());
        ASSERT_EQ(heard.hertz, (std::vector{600, 600, 600}));
        EXPECT_NEAR(heard.seconds[0] + heard.seconds[1], 1.0, 0.05);
        EXPECT_NEAR(heard.seconds[2], 1.5, 0.05);
    });
}

// A mixed-mode disc starts with its CD-ROM part, an enhanced one ends with it.
TEST(CdAudio, DataTracksAreNeitherCountedNorPlayed) {
    EXPECT_IN_FRESH_PROCESS([] {
        DiscRun run({{.data = true}, {TrackHertz[0], 0.3}, {TrackHertz[1], 0.4}, {.data = true}});
        MusicControl& music = run.Music();
        ASSERT_TRUE(music.SetCommand("open"));
        EXPECT_EQ(music.Tracks(), 2);

        run.PlayToTheEnd();
        EXPECT_TRUE(music.SetCommand("next"));
        run.PlayToTheEnd();
        EXPECT_FALSE(music.SetCommand("next"));

        const Heard heard = Tracks(run.Heard());
        EXPECT_EQ(heard.hertz, (std::vector{300, 600}));
        for (double seconds : heard.seconds)
            EXPECT_NEAR(seconds, 1.0, 0.05);
    });
}

}  // namespace
}  // namespace kestsss::platform
