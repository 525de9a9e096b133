#include "saver/music.h"

#include <array>
#include <string>
#include <string_view>

#include "audio/sound.h"
#include "music/music_control.h"
#include "settings/settings.h"

namespace kestsss {
namespace {

// Keeps a counted track number from ever being 0, which means "not counted yet".
constexpr std::int32_t TrackCountOffset = 10;

// The music kinds of "Background Music", compared exactly; any other text plays nothing.
// The completion switch is set before "open" and, where the kind says so, after "play".
enum class SwitchAfterPlay { NotSet, True };
struct MusicKind {
    std::string_view setting;
    std::string_view deviceType;
    bool usesFile;
    bool switchBeforeOpen;
    SwitchAfterPlay switchAfterPlay;
};
constexpr std::array MusicKinds{
    MusicKind{"MIDI", "Sequencer", true, false, SwitchAfterPlay::True},
    MusicKind{"CD Audio", "CDAudio", false, true, SwitchAfterPlay::NotSet},
    MusicKind{"Other", "WaveAudio", true, false, SwitchAfterPlay::NotSet},
};
// The table's own entries: KindFor hands out their addresses, by which RestartMusic tells
// the kinds apart.
constexpr const MusicKind& Midi = MusicKinds[0];
constexpr const MusicKind& CdAudio = MusicKinds[1];
constexpr const MusicKind& OtherMedia = MusicKinds[2];

const MusicKind* KindFor(std::string_view setting) {
    for (const MusicKind& kind : MusicKinds) {
        if (kind.setting == setting) {
            return &kind;
        }
    }
    return nullptr;
}

}  // namespace

void StartMusic(platform::MusicControl& music) {
    const std::string kindSetting = ReadSetting(key::BackgroundMusic);
    const std::string file = ReadSetting(key::BackgroundMusicFile);
    // The kind first: counting the devices opens the audio output, which a run without music
    // may never need.
    const MusicKind* kind = KindFor(kindSetting);
    if (kind == nullptr || platform::waveOutGetNumDevs() == 0) {
        return;
    }
    music.SetDeviceType(kind->deviceType);
    music.SetNotify(kind->switchBeforeOpen);
    if (kind->usesFile) {
        music.SetFileName(file);
    }
    music.SetCommand("open");
    music.SetCommand("play");
    if (kind->switchAfterPlay == SwitchAfterPlay::True) {
        music.SetNotify(true);
    }
}

void RestartMusic(platform::MusicControl& music, RunState& state) {
    const MusicKind* kind = KindFor(ReadSetting(key::BackgroundMusic));
    music.SetNotify(false);
    if (kind == &Midi || kind == &OtherMedia) {
        music.SetCommand("prev");
    } else if (kind == &CdAudio) {
        if (state.TracksLeft == 0) {
            state.TracksLeft = music.Tracks() + TrackCountOffset;
        }
        if (state.TracksLeft - TrackCountOffset > 1) {
            music.SetCommand("next");
            state.TracksLeft -= 1;
        } else {
            music.SetCommand("close");
            music.SetCommand("open");
            state.TracksLeft = music.Tracks() + TrackCountOffset;
        }
    }
    music.SetCommand("play");
    music.SetNotify(true);
}

}  // namespace kestsss
