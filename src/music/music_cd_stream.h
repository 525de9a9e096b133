// The sound of an audio disc on its way to the mixer: a worker thread reads sectors ahead
// into a ring buffer, converted to the output's format, and the mixer's music hook takes
// them from there, so the audio callback never waits for the drive.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "music/music_device.h"

typedef struct _CdIo CdIo_t;
typedef struct _SDL_AudioStream SDL_AudioStream;

namespace kestsss::platform {

using DiscSector = std::int32_t;  // a logical sector number, 0 at the start of the disc

// One drive command reading `count` sectors from `from` into `out`; false when it failed.
using SectorRead = std::function<bool(DiscSector from, int count, std::uint8_t* out)>;

// Reads `count` sectors from `from` into `out`. A drive refuses a whole command over one
// sector it cannot read (a scratch): the sectors are then read again one at a time, for as
// long as `wanted` says they are still needed, so that only the unreadable ones play as
// silence rather than the fifth of a second around them.
void ReadSectorsOrSilence(const SectorRead& read, DiscSector from, int count, std::uint8_t* out,
                          const std::function<bool()>& wanted);

class CdStream {
  public:
    // A stream that reads from `disc`, which it owns from now on and uses only on its worker
    // thread; nothing (and the disc closed) when the output's format cannot be reached.
    static std::unique_ptr<CdStream> Open(CdIo_t* disc, PieceEndReport ended);
    ~CdStream();
    CdStream(const CdStream&) = delete;
    CdStream& operator=(const CdStream&) = delete;

    // Plays the sectors from `from` up to, not including, `to`; the end of the last one is
    // reported once. Replaces whatever was playing.
    void Play(DiscSector from, DiscSector to);
    // Stops playing; the sector reached, for playing on from there.
    DiscSector Halt();
    // Whether the output has been given everything up to `to`.
    bool Finished() const;

  private:
    // A byte queue of fixed capacity, guarded by the stream's lock.
    class Ring {
      public:
        explicit Ring(std::size_t capacity) : bytes_(capacity) {}
        std::size_t Size() const { return size_; }
        std::size_t Free() const { return bytes_.size() - size_; }
        void Clear() { head_ = size_ = 0; }
        void Push(const std::uint8_t* data, std::size_t count);
        std::size_t Pop(std::uint8_t* out, std::size_t count);

      private:
        std::vector<std::uint8_t> bytes_;
        std::size_t head_ = 0;
        std::size_t size_ = 0;
    };

    CdStream(CdIo_t* disc, PieceEndReport ended, SDL_AudioStream* converter, int outputRate,
             int outputFrameBytes, std::uint8_t outputSilence);

    static void Mix(void* stream, std::uint8_t* out, int length);
    void MixInto(std::uint8_t* out, std::size_t length);
    void ReadAhead();
    void ReadAndConvert(DiscSector from, int count, bool last, std::uint64_t epoch,
                        std::vector<std::uint8_t>& out);
    void Hook();
    void Unhook();

    CdIo_t* disc_;
    PieceEndReport ended_;
    SDL_AudioStream* converter_;  // the worker's own
    int outputRate_;
    int outputFrameBytes_;
    std::uint8_t outputSilence_;
    std::size_t chunkOutputBytes_;  // what one read adds to the ring, at most

    mutable std::mutex lock_;
    std::condition_variable wake_;
    Ring ring_;
    bool quit_ = false;
    bool active_ = false;      // playing the range below
    bool sourceDone_ = false;  // every sector of the range is in the ring
    bool endReported_ = false;
    std::uint64_t epoch_ = 0;  // changes whenever the range changes
    DiscSector start_ = 0;     // where this range started
    DiscSector next_ = 0;      // the next sector to read
    DiscSector end_ = 0;
    std::uint64_t deliveredBytes_ = 0;  // of this range, given to the output

    std::thread worker_;
};

}  // namespace kestsss::platform
