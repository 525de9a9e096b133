#include "saver/music.h"

#include <array>
#include <string>
#include <string_view>

#include "audio/sound.h"
#include "music/music_control.h"
#include "settings/setting_table.h"

namespace kestsss {
namespace {

// Keeps a counted track number from ever being 0, which means "not counted yet".
constexpr std::int32_t TrackCountOffset = 10;

// The kinds of music that "Background Music" chooses; "None" and any text that names no
// choice play nothing. The completion switch is set before "open" and, where the kind says
// so, after "play".
enum class SwitchAfterPlay { NotSet, True };
struct MusicKind {
    int choice;
    std::string_view deviceType;
    bool usesFile;
    bool switchBeforeOpen;
    SwitchAfterPlay switchAfterPlay;
};
constexpr std::array MusicKinds{
    MusicKind{music_choice::Midi, "Sequencer", true, false, SwitchAfterPlay::True},
    MusicKind{music_choice::CdAudio, "CDAudio", false, true, SwitchAfterPlay::NotSet},
    MusicKind{music_choice::Other, "WaveAudio", true, false, SwitchAfterPlay::NotSet},
};
// The table's own entries: ChosenKind hands out their addresses, by which RestartMusic tells
// the kinds apart.
constexpr const MusicKind& Midi = MusicKinds[0];
constexpr const MusicKind& CdAudio = MusicKinds[1];
constexpr const MusicKind& OtherMedia = MusicKinds[2];

// The kind "Background Music" chooses now; nothing for a choice that plays none.
const MusicKind* ChosenKind() {
    const int choice =
        ChoiceOr(setting::BackgroundMusic, ReadSetting(setting::BackgroundMusic), Reader::Saver);
    for (const MusicKind& kind : MusicKinds) {
        if (kind.choice == choice) {
            return &kind;
        }
    }
    return nullptr;
}

}  // namespace

void StartMusic(platform::MusicControl& music) {
    const MusicKind* kind = ChosenKind();
    const std::string file = ReadSetting(setting::BackgroundMusicFile);
    // The kind first: counting the devices opens the audio output, which a run without music
    // may never need.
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
    const MusicKind* kind = ChosenKind();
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
