// The one audio output of the program, shared by sound effects and music so that an edge
// sound plays over the music. Opened on first use.
#pragma once

namespace kestsss::platform {

// Sounds, wave files and discs play at the rate of a disc.
inline constexpr int AudioSampleRate = 44100;
// MIDI music is synthesised at half that, the rate the old desktop's software synthesiser
// ran at: half the synthesiser's work and half the output's, with the same notes.
inline constexpr int SynthesisSampleRate = 22050;

// What the output is opened for. The first use chooses its rate, for as long as it stays
// open; a MIDI file played on an output opened for playback plays at that output's rate.
enum class OutputUse { Playback, Synthesis };

// Whether a sound may be asked for at a moment's notice while the output is open: true until
// a run says that it plays no edge sounds. An output that only streams music buffers about
// 93 ms, where one for sounds buffers 23 (46 for synthesis), and its audio thread wakes that
// much less often. Applies to the next opening of the output.
void SetPromptSoundsExpected(bool expected);

// Sound and music files larger than this are refused as unplayable before they are read:
// the decoders read some kinds whole, and no sound of the old desktop comes near it.
inline constexpr unsigned long long LargestAudioFileBytes = 64ULL * 1024 * 1024;

// Opens SDL's audio and the mixer once, for `use` when it is not open yet; true when the
// output is usable.
bool EnsureAudioOutput(OutputUse use = OutputUse::Playback);

// The number of audio output devices; 0 when the output cannot be opened. Tries the output
// without keeping it open.
unsigned CountAudioOutputs();

// Closes the mixer and SDL's audio; a later use opens them again. The program's end does
// without: SDL's audio thread lets two chunks drain before it stops, which would hold the
// desktop back by up to 280 ms, while the end of the process stops the sound at once, and
// the program's last flush of every stream writes what a file-writing driver holds.
void CloseAudioOutput();

}  // namespace kestsss::platform
