#include "audio/audio_output.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>

namespace kestsss::platform {
namespace {

// Small enough that a sound starts promptly after an edge, large enough not to starve on a
// busy machine: 1024 frames are about 23 ms at the rate of playback, and 46 ms at that of
// synthesis, where an edge sound over MIDI music still starts within 50 ms.
constexpr int PromptChunkFrames = 1024;
// With no edge sound to start, only music: about 93 ms at either rate. A wake-up of the audio
// thread with its write costs about twice the synthesis of a chunk of a simple tune, so fewer
// and longer chunks are most of what music can save; a piece still starts or pauses within
// one chunk.
constexpr int MusicChunkFrames(int rate) {
    return 4096 * rate / AudioSampleRate;
}
// An output opened only to count the devices is closed at once, and closing waits for the
// audio thread's current buffer: a small one keeps that wait at a few milliseconds instead
// of some 45 at the start of every run.
constexpr int CountingChunkFrames = 128;
constexpr int OutputChannels = 2;
// Edge sounds play one at a time; the rest leave room for music streamed through the mixer.
constexpr int MixerChannels = 8;

enum class OutputState { NotTried, Counted, Open, Unavailable };

// A failed open is remembered: without a device every attempt would cost time again at
// every edge event, and a device does not appear in the middle of a run.
OutputState state = OutputState::NotTried;
// The devices counted when the output was only tried; a device does not appear mid-run.
int countedDevices = 0;
bool promptSoundsExpected = true;

// ---- Keeping the terminal quiet ----
// A missing or odd device is met with silence, never with text on the terminal: SDL logs
// that a test driver is in use, and ALSA prints its own errors when there is no card.

void DiscardLogMessage(void*, int, SDL_LogPriority, const char*) {}

void DiscardAlsaError(const char*, int, const char*, int, const char*, ...) {}

// SDL loads ALSA at run time by the same name the program links, so both reach one library
// and its one error hook.
void SilenceAlsa() {
    snd_lib_error_set_handler(DiscardAlsaError);
}

void SilenceAudioLibraries() {
    SDL_LogSetOutputFunction(DiscardLogMessage, nullptr);
    SilenceAlsa();
}

// ---- Opening ----

bool OpenOutput(int rate, int chunkFrames) {
    SilenceAudioLibraries();
    // The program handles its termination signals itself, so that a signalled run gives the
    // desktop back; SDL would otherwise take SIGINT and SIGTERM for its own quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    if (Mix_OpenAudio(rate, AUDIO_S16SYS, OutputChannels, chunkFrames) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(MixerChannels);
    return true;
}

void CloseOutput() {
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int DevicesOfOpenOutput() {
    // Some drivers cannot count their devices (-1) or list none while the default device
    // opened fine; the open output is one device then.
    const int devices = SDL_GetNumAudioDevices(0);
    return devices > 0 ? devices : 1;
}

}  // namespace

unsigned CountAudioOutputs() {
    switch (state) {
        case OutputState::Unavailable:
            return 0;
        case OutputState::Open:
            return static_cast<unsigned>(DevicesOfOpenOutput());
        case OutputState::Counted:
            return static_cast<unsigned>(countedDevices);
        case OutputState::NotTried:
            break;
    }
    // Only tried, not kept open: an open output keeps an audio thread mixing silence for as
    // long as it is open, and a run without sound or music needs none.
    if (!OpenOutput(AudioSampleRate, CountingChunkFrames)) {
        state = OutputState::Unavailable;
        return 0;
    }
    countedDevices = DevicesOfOpenOutput();
    CloseOutput();
    state = OutputState::Counted;
    return static_cast<unsigned>(countedDevices);
}

bool EnsureAudioOutput(OutputUse use) {
    if (state == OutputState::NotTried || state == OutputState::Counted) {
        const int rate = use == OutputUse::Synthesis ? SynthesisSampleRate : AudioSampleRate;
        const int chunkFrames = promptSoundsExpected ? PromptChunkFrames : MusicChunkFrames(rate);
        state = OpenOutput(rate, chunkFrames) ? OutputState::Open : OutputState::Unavailable;
    }
    return state == OutputState::Open;
}

void SetPromptSoundsExpected(bool expected) {
    promptSoundsExpected = expected;
}

void CloseAudioOutput() {
    if (state == OutputState::Open) {
        CloseOutput();
    }
    // A later use opens the output again, as at the start of the process.
    state = OutputState::NotTried;
}

}  // namespace kestsss::platform
