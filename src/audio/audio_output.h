// The one audio output of the program, shared by sound effects and music so that an edge
// sound plays over the music. Opened on first use.
#pragma once

namespace kestsss::platform {

inline constexpr int AudioSampleRate = 44100;

// Sound and music files larger than this are refused as unplayable before they are read:
// the decoders read some kinds whole, and no sound of the old desktop comes near it.
inline constexpr unsigned long long LargestAudioFileBytes = 64ULL * 1024 * 1024;

// Opens SDL's audio and the mixer once; true when the output is usable.
bool EnsureAudioOutput();

// The number of audio output devices; 0 when the output cannot be opened. Tries the output
// without keeping it open.
unsigned CountAudioOutputs();

// Closes the mixer and SDL's audio, so that a file-writing driver writes its last samples.
void CloseAudioOutput();

}  // namespace kestsss::platform
