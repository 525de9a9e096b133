// The "CDAudio" device: the audio disc in the default CD drive, or the drive or disc image
// (BIN/CUE and the other kinds libcdio reads) named in KESTSSS_CD_DEVICE. A track is the
// piece: playing stops at its end.
#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "audio/audio_output.h"
#include "music/music_cd_image.h"
#include "music/music_cd_stream.h"
#include "music/music_device.h"

namespace kestsss::platform {
namespace {

constexpr char DeviceVariable[] = "KESTSSS_CD_DEVICE";

// A drive without a disc, or an image that is no image, is met with silence: libcdio would
// otherwise explain it on the terminal.
void DiscardCdioMessage(cdio_log_level_t, const char*) {}

CdIo_t* OpenDisc() {
    cdio_log_set_handler(DiscardCdioMessage);
    if (const char* named = std::getenv(DeviceVariable); named != nullptr && *named != 0)
        return IsDriveOrDiscImage(named) ? cdio_open(named, DRIVER_UNKNOWN) : nullptr;
    return cdio_open(nullptr, DRIVER_DEVICE);
}

struct Track {
    DiscSector start = 0;
    DiscSector end = 0;  // the first sector after the track
    bool audio = false;
};

// The disc's table of contents; empty when there is no readable disc.
std::vector<Track> ReadTracks(CdIo_t* disc) {
    const track_t first = cdio_get_first_track_num(disc);
    const track_t count = cdio_get_num_tracks(disc);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK)
        return {};
    std::vector<Track> tracks;
    for (int number = first; number < first + count; ++number) {
        const auto track = static_cast<track_t>(number);
        const lsn_t start = cdio_get_track_lsn(disc, track);
        const lsn_t last = cdio_get_track_last_lsn(disc, track);
        const bool readable =
            start != CDIO_INVALID_LSN && last != CDIO_INVALID_LSN && last >= start;
        tracks.push_back({start, last + 1,
                          readable && cdio_get_track_format(disc, track) == TRACK_FORMAT_AUDIO});
    }
    return tracks;
}

// The first audio track after `after` (or from the first track when there is none before).
std::optional<std::size_t> AudioTrackAfter(const std::vector<Track>& tracks,
                                           std::optional<std::size_t> after) {
    for (std::size_t i = after ? *after + 1 : 0; i < tracks.size(); ++i) {
        if (tracks[i].audio)
            return i;
    }
    return std::nullopt;
}

class CdAudioDevice final : public MusicDevice {
  public:
    CdAudioDevice(std::vector<Track> tracks, std::size_t first, std::unique_ptr<CdStream> stream)
        : tracks_(std::move(tracks)),
          current_(first),
          position_(tracks_[first].start),
          audioTracks_(static_cast<int>(std::ranges::count_if(tracks_, &Track::audio))),
          stream_(std::move(stream)) {}

    bool Play() override;
    void Stop() override { HaltStream(); }
    bool Previous() override;
    bool Next() override;
    // The pieces are the audio tracks alone: the data track of an enhanced or mixed-mode
    // disc is never played, so counting it would make a round play its last track twice.
    int Tracks() const override { return audioTracks_; }

  private:
    bool Sounding() const { return streaming_ && !stream_->Finished(); }
    void HaltStream();
    bool MoveTo(std::size_t track);

    std::vector<Track> tracks_;
    std::size_t current_;
    DiscSector position_;
    int audioTracks_;
    bool streaming_ = false;
    std::unique_ptr<CdStream> stream_;
};

void CdAudioDevice::HaltStream() {
    if (streaming_) {
        position_ = stream_->Halt();
        streaming_ = false;
    }
}

bool CdAudioDevice::Play() {
    if (Sounding())
        return true;
    HaltStream();
    const Track& track = tracks_[current_];
    // At the end of a track, playing it again starts it over rather than ending at once.
    if (position_ >= track.end)
        position_ = track.start;
    stream_->Play(position_, track.end);
    streaming_ = true;
    return true;
}

bool CdAudioDevice::MoveTo(std::size_t track) {
    const bool wasSounding = Sounding();
    HaltStream();
    current_ = track;
    position_ = tracks_[track].start;
    return wasSounding ? Play() : true;
}

bool CdAudioDevice::Previous() {
    return MoveTo(current_);
}

bool CdAudioDevice::Next() {
    const std::optional<std::size_t> next = AudioTrackAfter(tracks_, current_);
    return next ? MoveTo(*next) : false;
}

}  // namespace

std::unique_ptr<MusicDevice> OpenCdAudio(PieceEndReport ended) {
    if (!EnsureAudioOutput())
        return nullptr;
    CdIo_t* disc = OpenDisc();
    if (disc == nullptr)
        return nullptr;
    std::vector<Track> tracks = ReadTracks(disc);
    const std::optional<std::size_t> first = AudioTrackAfter(tracks, std::nullopt);
    if (!first) {
        cdio_destroy(disc);
        return nullptr;
    }
    std::unique_ptr<CdStream> stream = CdStream::Open(disc, std::move(ended));
    if (stream == nullptr)
        return nullptr;
    return std::make_unique<CdAudioDevice>(std::move(tracks), *first, std::move(stream));
}

}  // namespace kestsss::platform
