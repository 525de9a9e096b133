#include "music/music_cd_stream.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cdio/cdio.h>

#include <algorithm>
#include <cstring>

namespace kestsss::platform {
namespace {

// Red Book audio: 2352-byte sectors of 588 stereo frames, signed 16-bit little-endian, at
// 44.1 kHz; 75 sectors a second.
constexpr int SectorBytes = CDIO_CD_FRAMESIZE_RAW;
constexpr int SectorFrames = SectorBytes / 4;
constexpr int DiscRate = 44100;
constexpr int DiscChannels = 2;

// One read fetches a fifth of a second: short enough that stopping waits little for a
// read under way, long enough that a drive streams rather than seeks.
constexpr int ChunkSectors = 15;
// The ring holds about a second beyond the reads in flight, to ride out a slow drive.
constexpr int RingSeconds = 1;
// What a resampler may keep back from one read and hand over with the next, in frames.
constexpr int ResamplerSlackFrames = 256;

}  // namespace

// ---- Reading sectors ----

void ReadSectorsOrSilence(const SectorRead& read, DiscSector from, int count, std::uint8_t* out,
                          const std::function<bool()>& wanted) {
    if (read(from, count, out))
        return;
    const auto bytes = static_cast<std::size_t>(SectorBytes);
    std::fill(out, out + static_cast<std::size_t>(count) * bytes, 0);
    for (int i = 0; i < count && wanted(); ++i) {
        std::uint8_t* sector = out + static_cast<std::size_t>(i) * bytes;
        if (!read(from + i, 1, sector))
            std::fill(sector, sector + bytes, 0);
    }
}

// ---- The ring ----

void CdStream::Ring::Push(const std::uint8_t* data, std::size_t count) {
    count = std::min(count, Free());
    std::size_t tail = (head_ + size_) % bytes_.size();
    for (std::size_t done = 0; done < count;) {
        const std::size_t piece = std::min(count - done, bytes_.size() - tail);
        std::memcpy(bytes_.data() + tail, data + done, piece);
        done += piece;
        tail = (tail + piece) % bytes_.size();
    }
    size_ += count;
}

std::size_t CdStream::Ring::Pop(std::uint8_t* out, std::size_t count) {
    count = std::min(count, size_);
    for (std::size_t done = 0; done < count;) {
        const std::size_t piece = std::min(count - done, bytes_.size() - head_);
        std::memcpy(out + done, bytes_.data() + head_, piece);
        done += piece;
        head_ = (head_ + piece) % bytes_.size();
    }
    size_ -= count;
    return count;
}

// ---- Opening and closing ----

std::unique_ptr<CdStream> CdStream::Open(CdIo_t* disc, PieceEndReport ended) {
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    SDL_AudioStream* converter = nullptr;
    if (Mix_QuerySpec(&rate, &format, &channels) != 0) {
        converter = SDL_NewAudioStream(AUDIO_S16LSB, DiscChannels, DiscRate, format,
                                       static_cast<Uint8>(channels), rate);
    }
    if (converter == nullptr) {
        cdio_destroy(disc);
        return nullptr;
    }
    const int frameBytes = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
    const std::uint8_t silence = format == AUDIO_U8 ? 0x80 : 0;
    return std::unique_ptr<CdStream>(
        new CdStream(disc, std::move(ended), converter, rate, frameBytes, silence));
}

CdStream::CdStream(CdIo_t* disc, PieceEndReport ended, SDL_AudioStream* converter, int outputRate,
                   int outputFrameBytes, std::uint8_t outputSilence)
    : disc_(disc),
      ended_(std::move(ended)),
      converter_(converter),
      outputRate_(outputRate),
      outputFrameBytes_(outputFrameBytes),
      outputSilence_(outputSilence),
      chunkOutputBytes_(
          static_cast<std::size_t>(
              (static_cast<long long>(ChunkSectors) * SectorFrames * outputRate + DiscRate - 1) /
                  DiscRate +
              ResamplerSlackFrames) *
          static_cast<std::size_t>(outputFrameBytes)),
      ring_(static_cast<std::size_t>(RingSeconds * outputRate * outputFrameBytes) +
            2 * chunkOutputBytes_),
      worker_([this] { ReadAhead(); }) {}

CdStream::~CdStream() {
    Unhook();
    {
        std::lock_guard guard(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    worker_.join();
    SDL_FreeAudioStream(converter_);
    cdio_destroy(disc_);
}

// ---- Commands, on the user-interface thread ----

void CdStream::Hook() {
    if (Mix_GetMusicHookData() != this)
        Mix_HookMusic(&CdStream::Mix, this);
}

// Another device may have taken the music hook since; that one is left alone.
void CdStream::Unhook() {
    if (Mix_GetMusicHookData() == this)
        Mix_HookMusic(nullptr, nullptr);
}

void CdStream::Play(DiscSector from, DiscSector to) {
    {
        std::lock_guard guard(lock_);
        ++epoch_;
        ring_.Clear();
        active_ = true;
        sourceDone_ = from >= to;
        endReported_ = false;
        start_ = next_ = from;
        end_ = std::max(from, to);
        deliveredBytes_ = 0;
    }
    wake_.notify_all();
    Hook();
}

DiscSector CdStream::Halt() {
    Unhook();
    std::lock_guard guard(lock_);
    const bool finished = active_ && sourceDone_ && ring_.Size() == 0;
    ++epoch_;
    active_ = false;
    ring_.Clear();
    if (finished)
        return end_;
    const auto frames =
        static_cast<long long>(deliveredBytes_ / static_cast<std::uint64_t>(outputFrameBytes_));
    const auto sectors = static_cast<DiscSector>(frames * DiscRate / outputRate_ / SectorFrames);
    return std::min(start_ + sectors, end_);
}

bool CdStream::Finished() const {
    std::lock_guard guard(lock_);
    return active_ && sourceDone_ && ring_.Size() == 0;
}

// ---- The mixer's music hook, on the audio thread ----

void CdStream::Mix(void* stream, std::uint8_t* out, int length) {
    static_cast<CdStream*>(stream)->MixInto(out, static_cast<std::size_t>(length));
}

void CdStream::MixInto(std::uint8_t* out, std::size_t length) {
    std::size_t given = 0;
    bool endNow = false;
    {
        std::lock_guard guard(lock_);
        if (active_) {
            given = ring_.Pop(out, length);
            deliveredBytes_ += given;
            endNow = sourceDone_ && ring_.Size() == 0 && !endReported_;
            endReported_ = endReported_ || endNow;
        }
    }
    wake_.notify_one();
    // A drive that has not caught up yet is heard as a moment of silence.
    std::memset(out + given, outputSilence_, length - given);
    if (endNow)
        ended_();
}

// ---- The worker ----

void CdStream::ReadAhead() {
    std::vector<std::uint8_t> converted;
    std::uint64_t converterEpoch = 0;
    std::unique_lock lock(lock_);
    for (;;) {
        wake_.wait(lock, [this] {
            return quit_ || (active_ && next_ < end_ && ring_.Free() >= 2 * chunkOutputBytes_);
        });
        if (quit_)
            return;
        const std::uint64_t epoch = epoch_;
        const DiscSector from = next_;
        const int count = std::min(ChunkSectors, end_ - next_);
        const bool last = from + count == end_;
        lock.unlock();
        if (epoch != converterEpoch) {
            SDL_AudioStreamClear(converter_);
            converterEpoch = epoch;
        }
        ReadAndConvert(from, count, last, epoch, converted);
        lock.lock();
        // Stopped or moved while reading: what was read belongs to no range any more.
        if (epoch != epoch_)
            continue;
        ring_.Push(converted.data(), converted.size());
        next_ = from + count;
        sourceDone_ = last;
    }
}

void CdStream::ReadAndConvert(DiscSector from, int count, bool last, std::uint64_t epoch,
                              std::vector<std::uint8_t>& out) {
    std::vector<std::uint8_t> sectors(static_cast<std::size_t>(count) * SectorBytes);
    // A sector that cannot be read (a scratch, the disc taken out) plays as silence. Each
    // failing read may cost a drive seconds of its own retries, so the sectors one at a time
    // are only read while this range still plays; a stop or a move does not wait for them.
    // (libcdio-paranoia recovers more, but its re-reads have no bound in time: on an image
    // with unreadable sectors it loops for minutes, which a stream cannot wait for.)
    const auto read = [this](DiscSector at, int sectorCount, std::uint8_t* into) {
        return cdio_read_audio_sectors(disc_, into, at, static_cast<std::uint32_t>(sectorCount)) ==
               DRIVER_OP_SUCCESS;
    };
    const auto wanted = [this, epoch] {
        std::lock_guard guard(lock_);
        return !quit_ && epoch == epoch_;
    };
    ReadSectorsOrSilence(read, from, count, sectors.data(), wanted);
    SDL_AudioStreamPut(converter_, sectors.data(), static_cast<int>(sectors.size()));
    if (last)
        SDL_AudioStreamFlush(converter_);
    out.resize(static_cast<std::size_t>(std::max(SDL_AudioStreamAvailable(converter_), 0)));
    const int got = SDL_AudioStreamGet(converter_, out.data(), static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(std::max(got, 0)));
}

}  // namespace kestsss::platform
