// The devices behind the music control, one kind per file: a MIDI sequencer and a wave
// player on SDL_mixer's music stream, and an audio disc streamed into the same mixer. Only
// the music control uses this header.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kestsss::platform {

// Called when the piece being played has come to its end by itself. Runs on the audio
// thread, inside the mixer's callback: it may only hand the news over.
using PieceEndReport = std::function<void()>;

// One open medium. Every operation runs on the user-interface thread and returns at once:
// reading and decoding happen on the audio thread or a device's own worker.
class MusicDevice {
  public:
    virtual ~MusicDevice() = default;

    // Plays from where the device stands to the end of the piece (for a disc: of the
    // current track). A piece that has already ended plays again from its start.
    virtual bool Play() = 0;
    // Stops; the position is kept for the next Play.
    virtual void Stop() = 0;
    // Back to the start of the piece, or of the current track; playing goes on if it was.
    virtual bool Previous() = 0;
    // To the start of the next track; false, and nothing changes, past the last one.
    virtual bool Next() = 0;
    virtual int Tracks() const = 0;
};

// Each gives nothing when the medium cannot be opened: no such file, no playable content,
// no disc, or no audio output.
std::unique_ptr<MusicDevice> OpenSequencer(const std::string& path, PieceEndReport ended);
std::unique_ptr<MusicDevice> OpenWaveAudio(const std::string& path, PieceEndReport ended);
std::unique_ptr<MusicDevice> OpenCdAudio(PieceEndReport ended);

}  // namespace kestsss::platform
