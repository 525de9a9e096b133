// Writes the worst inputs of each kind into a directory, for bench/hostile_input_bench.sh:
// the pictures of tests/support/hostile_pictures.h, the largest bitmap still accepted, a
// sound, music and settings file of 2 GB (sparse) and a FIFO.
#include <sys/stat.h>

#include <filesystem>

#include "support/hostile_pictures.h"
#include "support/midi_file.h"
#include "support/tone_wave.h"

namespace fs = std::filesystem;
using namespace kestsss::test;

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const fs::path dir = argv[1];
    WriteBytes(dir / "short-bitmap-header.wmf", HangingMetafile());
    WriteBytes(dir / "huge-bitmap.wmf", HugeBitmapMetafile());
    WriteBytes(dir / "huge-record.wmf", HugeRecordMetafile());
    WriteBytes(dir / "huge-frame.wmf", HugeFrameMetafile());
    WriteBytes(dir / "rle-5790.bmp", HugeRleBitmap());
    WriteBytes(dir / "rle-1048576x32.bmp", RleBitmapFile(1048576, 32, 0));
    // The largest picture accepted, its pixels all set: 4096 x 4096.
    WriteBytes(dir / "rle-4096.bmp", RleBitmapFile(4096, 4096, 4096 * 4096 / 255));
    const auto sparse = [&](const char* name, const std::string& header) {
        WriteBytes(dir / name, header);
        fs::resize_file(dir / name, 2ULL << 30);
    };
    sparse("huge.wav", ToneWaveBytes(Tone{}));
    sparse("huge.mid", MidiFileBytes({60, 62, 64}, 0.25));
    mkfifo((dir / "cd-fifo").c_str(), 0600);
    return 0;
}
