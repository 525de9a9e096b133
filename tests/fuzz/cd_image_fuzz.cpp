// A BIN/CUE disc image as "CD Audio" opens it: the cue sheet and its data file written to
// disk, looked at as the music device does, opened by libcdio, its table of contents read
// and the first and last sectors of every track read as audio. The input is the sheet, a
// zero byte, then the data file ("disc.bin", which the seeds' sheets name).
#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "music/music_cd_image.h"

namespace {

std::string directory;

void DiscardCdioMessage(cdio_log_level_t, const char*) {}

void Write(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/kestsss-cd-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        std::abort();
    directory = pattern;
    std::atexit([] { std::filesystem::remove_all(directory); });
    // Relative names in a sheet are found beside it; the working directory is the sheet's
    // too, for names libcdio takes as they are.
    if (chdir(directory.c_str()) != 0)
        std::abort();
    cdio_log_set_handler(DiscardCdioMessage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string sheetPath = directory + "/disc.cue";
    Write(sheetPath, input.substr(0, split));
    Write(directory + "/disc.bin",
          split == std::string_view::npos ? std::string_view() : input.substr(split + 1));
    if (!kestsss::platform::IsDriveOrDiscImage(sheetPath))
        return 0;
    CdIo_t* disc = cdio_open(sheetPath.c_str(), DRIVER_UNKNOWN);
    if (disc == nullptr)
        return 0;
    const track_t first = cdio_get_first_track_num(disc);
    const track_t count = cdio_get_num_tracks(disc);
    std::vector<uint8_t> sector(CDIO_CD_FRAMESIZE_RAW);
    if (first != CDIO_INVALID_TRACK && count != CDIO_INVALID_TRACK) {
        for (int number = first; number < first + count; ++number) {
            const auto track = static_cast<track_t>(number);
            const lsn_t start = cdio_get_track_lsn(disc, track);
            const lsn_t last = cdio_get_track_last_lsn(disc, track);
            if (start == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN || last < start ||
                cdio_get_track_format(disc, track) != TRACK_FORMAT_AUDIO)
                continue;
            for (const lsn_t at : {start, last})
                (void)cdio_read_audio_sectors(disc, sector.data(), at, 1);
        }
    }
    cdio_destroy(disc);
    return 0;
}
