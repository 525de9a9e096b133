// MIDI files as SDL_mixer plays them: through FluidSynth and a General MIDI SoundFont.
#pragma once

#include <string>
#include <string_view>

namespace kestsss::platform {

// Whether the file is laid out as a Standard MIDI File: a header chunk of the known size and
// formats, and as many whole track chunks as it counts. FluidSynth loads a broken file
// without fail and ends it at once; such a file is refused before that.
bool LooksLikeMidiFile(const std::string& path);
// The same test on the file's bytes.
bool LooksLikeMidiData(std::string_view bytes);

// Makes the synthesiser ready before a MIDI file is loaded: names the General MIDI
// SoundFont (unless SDL_SOUNDFONTS names one) and keeps FluidSynth's messages off the
// terminal.
void PrepareMidiSynth();

}  // namespace kestsss::platform
