// The audio libraries, loaded on their first use rather than at the start of every run.
//
// SDL, SDL_mixer (with FluidSynth and the codecs, PulseAudio and JACK it links), libcdio
// and ALSA cost a run that plays nothing some megabytes of memory and milliseconds of start
// for nothing. The program is not linked with them: each function it calls is defined here
// under the library's own name and hands the call on to the library, which is opened the
// first time one of its functions is called. A library that cannot be opened makes each
// function report its usual failure (no output, no disc, no file), so that a run without it
// is a run without sound, never a crash.
#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>
#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <dlfcn.h>
#include <fluidsynth.h>

namespace {

enum class Library { Sdl, Mixer, Cdio, FluidSynth, Alsa };

const char* SonameOf(Library library) {
    switch (library) {
        case Library::Sdl:
            return KESTSSS_SONAME_SDL;
        case Library::Mixer:
            return KESTSSS_SONAME_SDL_MIXER;
        case Library::Cdio:
            return KESTSSS_SONAME_CDIO;
        case Library::FluidSynth:
            return KESTSSS_SONAME_FLUIDSYNTH;
        case Library::Alsa:
            return KESTSSS_SONAME_ALSA;
    }
    return nullptr;
}

// Opened by the name the build found it under (its soname), as the program would have linked
// it: SDL then loads the same ALSA, and SDL_mixer the same FluidSynth, whose message hooks
// are set here. Each library only when a function of its own is first called.
template <Library library>
void* Handle() {
    static void* const handle = dlopen(SonameOf(library), RTLD_NOW | RTLD_LOCAL);
    return handle;
}

template <Library library>
void* Symbol(const char* name) {
    void* handle = Handle<library>();
    return handle != nullptr ? dlsym(handle, name) : nullptr;
}

}  // namespace

// Defines `name` with the library's own declaration: the call goes on to the library's
// function, or gives `failed` without the library.
#define KESTSSS_FORWARD(library, result, failed, name, parameters, arguments)     \
    extern "C" result name parameters {                                           \
        static const auto real =                                                  \
            reinterpret_cast<decltype(&::name)>(Symbol<Library::library>(#name)); \
        return real != nullptr ? real arguments : static_cast<result>(failed);    \
    }

// ---- SDL ----
KESTSSS_FORWARD(Sdl, int, -1, SDL_InitSubSystem, (Uint32 flags), (flags))
KESTSSS_FORWARD(Sdl, void, void(), SDL_QuitSubSystem, (Uint32 flags), (flags))
KESTSSS_FORWARD(Sdl, SDL_bool, SDL_FALSE, SDL_SetHint, (const char* name, const char* value),
                (name, value))
KESTSSS_FORWARD(Sdl, void, void(), SDL_LogSetOutputFunction,
                (SDL_LogOutputFunction callback, void* userdata), (callback, userdata))
KESTSSS_FORWARD(Sdl, int, 0, SDL_GetNumAudioDevices, (int iscapture), (iscapture))
KESTSSS_FORWARD(Sdl, Uint32, 0, SDL_GetTicks, (void), ())
KESTSSS_FORWARD(Sdl, void, void(), SDL_Delay, (Uint32 ms), (ms))
KESTSSS_FORWARD(Sdl, SDL_RWops*, nullptr, SDL_RWFromFile, (const char* file, const char* mode),
                (file, mode))
KESTSSS_FORWARD(Sdl, size_t, 0, SDL_RWread,
                (SDL_RWops * context, void* ptr, size_t size, size_t maxnum),
                (context, ptr, size, maxnum))
KESTSSS_FORWARD(Sdl, Sint64, -1, SDL_RWseek, (SDL_RWops * context, Sint64 offset, int whence),
                (context, offset, whence))
KESTSSS_FORWARD(Sdl, int, -1, SDL_RWclose, (SDL_RWops * context), (context))
KESTSSS_FORWARD(Sdl, SDL_AudioStream*, nullptr, SDL_NewAudioStream,
                (const SDL_AudioFormat src_format, const Uint8 src_channels, const int src_rate,
                 const SDL_AudioFormat dst_format, const Uint8 dst_channels, const int dst_rate),
                (src_format, src_channels, src_rate, dst_format, dst_channels, dst_rate))
KESTSSS_FORWARD(Sdl, void, void(), SDL_FreeAudioStream, (SDL_AudioStream * stream), (stream))
KESTSSS_FORWARD(Sdl, int, -1, SDL_AudioStreamPut,
                (SDL_AudioStream * stream, const void* buf, int len), (stream, buf, len))
KESTSSS_FORWARD(Sdl, int, -1, SDL_AudioStreamGet, (SDL_AudioStream * stream, void* buf, int len),
                (stream, buf, len))
KESTSSS_FORWARD(Sdl, int, -1, SDL_AudioStreamFlush, (SDL_AudioStream * stream), (stream))
KESTSSS_FORWARD(Sdl, void, void(), SDL_AudioStreamClear, (SDL_AudioStream * stream), (stream))
KESTSSS_FORWARD(Sdl, int, 0, SDL_AudioStreamAvailable, (SDL_AudioStream * stream), (stream))

// ---- SDL_mixer ----
KESTSSS_FORWARD(Mixer, int, -1, Mix_OpenAudio,
                (int frequency, Uint16 format, int channels, int chunksize),
                (frequency, format, channels, chunksize))
KESTSSS_FORWARD(Mixer, void, void(), Mix_CloseAudio, (void), ())
KESTSSS_FORWARD(Mixer, int, 0, Mix_QuerySpec, (int* frequency, Uint16* format, int* channels),
                (frequency, format, channels))
KESTSSS_FORWARD(Mixer, int, 0, Mix_AllocateChannels, (int numchans), (numchans))
KESTSSS_FORWARD(Mixer, Mix_Chunk*, nullptr, Mix_LoadWAV_RW, (SDL_RWops * src, int freesrc),
                (src, freesrc))
KESTSSS_FORWARD(Mixer, void, void(), Mix_FreeChunk, (Mix_Chunk * chunk), (chunk))
KESTSSS_FORWARD(Mixer, int, -1, Mix_PlayChannel, (int channel, Mix_Chunk* chunk, int loops),
                (channel, chunk, loops))
KESTSSS_FORWARD(Mixer, int, 0, Mix_Playing, (int channel), (channel))
KESTSSS_FORWARD(Mixer, int, 0, Mix_HaltChannel, (int channel), (channel))
KESTSSS_FORWARD(Mixer, Mix_Music*, nullptr, Mix_LoadMUS, (const char* file), (file))
KESTSSS_FORWARD(Mixer, void, void(), Mix_FreeMusic, (Mix_Music * music), (music))
KESTSSS_FORWARD(Mixer, Mix_MusicType, MUS_NONE, Mix_GetMusicType, (const Mix_Music* music), (music))
KESTSSS_FORWARD(Mixer, int, -1, Mix_PlayMusic, (Mix_Music * music, int loops), (music, loops))
KESTSSS_FORWARD(Mixer, int, 0, Mix_PlayingMusic, (void), ())
KESTSSS_FORWARD(Mixer, int, 0, Mix_PausedMusic, (void), ())
KESTSSS_FORWARD(Mixer, void, void(), Mix_PauseMusic, (void), ())
KESTSSS_FORWARD(Mixer, void, void(), Mix_ResumeMusic, (void), ())
KESTSSS_FORWARD(Mixer, int, 0, Mix_HaltMusic, (void), ())
KESTSSS_FORWARD(Mixer, void, void(), Mix_HookMusic,
                (void(SDLCALL * mix_func)(void* udata, Uint8* stream, int len), void* arg),
                (mix_func, arg))
KESTSSS_FORWARD(Mixer, void*, nullptr, Mix_GetMusicHookData, (void), ())
KESTSSS_FORWARD(Mixer, void, void(), Mix_HookMusicFinished, (void(SDLCALL * music_finished)(void)),
                (music_finished))
KESTSSS_FORWARD(Mixer, int, 0, Mix_SetSoundFonts, (const char* paths), (paths))

// ---- libcdio ----
KESTSSS_FORWARD(Cdio, CdIo_t*, nullptr, cdio_open, (const char* psz_source, driver_id_t driver_id),
                (psz_source, driver_id))
KESTSSS_FORWARD(Cdio, void, void(), cdio_destroy, (CdIo_t * p_cdio), (p_cdio))
KESTSSS_FORWARD(Cdio, cdio_log_handler_t, nullptr, cdio_log_set_handler,
                (cdio_log_handler_t new_handler), (new_handler))
KESTSSS_FORWARD(Cdio, track_t, CDIO_INVALID_TRACK, cdio_get_first_track_num, (const CdIo_t* p_cdio),
                (p_cdio))
KESTSSS_FORWARD(Cdio, track_t, CDIO_INVALID_TRACK, cdio_get_num_tracks, (const CdIo_t* p_cdio),
                (p_cdio))
KESTSSS_FORWARD(Cdio, lsn_t, CDIO_INVALID_LSN, cdio_get_track_lsn,
                (const CdIo_t* p_cdio, track_t i_track), (p_cdio, i_track))
KESTSSS_FORWARD(Cdio, lsn_t, CDIO_INVALID_LSN, cdio_get_track_last_lsn,
                (const CdIo_t* p_cdio, track_t i_track), (p_cdio, i_track))
KESTSSS_FORWARD(Cdio, track_format_t, TRACK_FORMAT_ERROR, cdio_get_track_format,
                (const CdIo_t* p_cdio, track_t i_track), (p_cdio, i_track))
KESTSSS_FORWARD(Cdio, driver_return_code_t, DRIVER_OP_ERROR, cdio_read_audio_sectors,
                (const CdIo_t* p_cdio, void* p_buf, lsn_t i_lsn, uint32_t i_blocks),
                (p_cdio, p_buf, i_lsn, i_blocks))

// ---- FluidSynth and ALSA: only their message hooks ----
KESTSSS_FORWARD(FluidSynth, fluid_log_function_t, nullptr, fluid_set_log_function,
                (int level, fluid_log_function_t fun, void* data), (level, fun, data))
KESTSSS_FORWARD(Alsa, int, -1, snd_lib_error_set_handler, (snd_lib_error_handler_t handler),
                (handler))

// ---- The synthesiser SDL_mixer makes for MIDI music ----
// SDL_mixer offers no setting of FluidSynth's own: the program defines the function that
// makes the synthesiser, which SDL_mixer's call reaches first (the program exports it, see
// CMakeLists.txt), sets up the settings and hands on to FluidSynth. Reverb and chorus,
// which FluidSynth has on by default, cost as much processor time as the notes of a simple
// tune again and again while it plays, and the synthesisers that sequencers drove had
// neither.
namespace {

// SDL_mixer loads the SoundFont on the thread that made the synthesiser, at once, and
// FluidSynth reads the font's samples in OpenMP tasks: on a team of a thread a core, whose
// workers then spin for some milliseconds each before they sleep, some 0.3 s of processor
// time at every MIDI file opened for a font read in 0.05 s. Read by that one thread, an SF2
// font takes 0.03 s and as much processor time, and no worker is started. (OpenMP's
// environment is no way to say so: a library of Qt's loads OpenMP with the program, and
// OpenMP reads its environment then, before main.) A FluidSynth without OpenMP has nothing
// to set.
void ReadSoundFontsOnThisThreadAlone() {
    using SetThreads = void (*)(int);
    static const auto setThreads =
        reinterpret_cast<SetThreads>(Symbol<Library::FluidSynth>("omp_set_num_threads"));
    if (setThreads != nullptr) {
        setThreads(1);
    }
}

}  // namespace

extern "C" fluid_synth_t* new_fluid_synth(fluid_settings_t* settings) {
    using SetInt = int (*)(fluid_settings_t*, const char*, int);
    static const auto setInt =
        reinterpret_cast<SetInt>(Symbol<Library::FluidSynth>("fluid_settings_setint"));
    static const auto real = reinterpret_cast<decltype(&::new_fluid_synth)>(
        Symbol<Library::FluidSynth>("new_fluid_synth"));
    if (real == nullptr) {
        return nullptr;
    }
    if (setInt != nullptr && settings != nullptr) {
        setInt(settings, "synth.reverb.active", 0);
        setInt(settings, "synth.chorus.active", 0);
    }
    ReadSoundFontsOnThisThreadAlone();
    return real(settings);
}
