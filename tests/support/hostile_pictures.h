// Small picture files that state sizes they do not have: each once stalled a run or cost it
// gigabytes. Built byte by byte, so every test, fuzz seed and benchmark has the same ones.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace kestsss::test {

inline void AppendLittleEndian(std::string& bytes, uint64_t value, int byteCount) {
    for (int i = 0; i < byteCount; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A metafile record: size in words, function, parameters (padded to a whole word).
inline std::string MetafileRecord(uint16_t function, std::string parameters) {
    if (parameters.size() % 2 != 0)
        parameters.push_back('\0');
    std::string record;
    AppendLittleEndian(record, 3 + parameters.size() / 2, 4);
    AppendLittleEndian(record, function, 2);
    return record + parameters;
}

inline std::string EndOfMetafile() {
    return MetafileRecord(0x0000, {});
}

// The standard header of a memory metafile of `records`, claiming `largestRecord` words.
inline std::string MetafileOf(const std::string& records, uint32_t largestRecord) {
    std::string bytes;
    AppendLittleEndian(bytes, 1, 2);       // in memory
    AppendLittleEndian(bytes, 9, 2);       // header words
    AppendLittleEndian(bytes, 0x0300, 2);  // version 3.0
    AppendLittleEndian(bytes, (18 + records.size()) / 2, 4);
    AppendLittleEndian(bytes, 0, 2);  // objects
    AppendLittleEndian(bytes, largestRecord, 4);
    AppendLittleEndian(bytes, 0, 2);
    return bytes + records;
}

// A StretchDIB record that copies an 8 x 8 area of `bitmap`.
inline std::string StretchDibRecord(const std::string& bitmap) {
    std::string parameters;
    AppendLittleEndian(parameters, 0x00CC0020, 4);  // source copy
    AppendLittleEndian(parameters, 0, 2);           // RGB colours
    for (int value : {8, 8, 0, 0, 8, 8, 0, 0})
        AppendLittleEndian(parameters, static_cast<uint64_t>(value), 2);
    return MetafileRecord(0x0F43, parameters + bitmap);
}

// A bitmap info header: 40 bytes unless `headerBytes` says less.
inline std::string BitmapInfoHeader(uint32_t headerBytes, uint32_t width, uint32_t height,
                                    uint16_t bitsPerPixel, uint32_t compression,
                                    uint32_t imageBytes) {
    std::string bytes;
    AppendLittleEndian(bytes, headerBytes, 4);
    AppendLittleEndian(bytes, width, 4);
    AppendLittleEndian(bytes, height, 4);
    AppendLittleEndian(bytes, 1, 2);
    AppendLittleEndian(bytes, bitsPerPixel, 2);
    AppendLittleEndian(bytes, compression, 4);
    AppendLittleEndian(bytes, imageBytes, 4);
    bytes.append(16, '\0');  // resolution and colour counts
    return bytes;
}

inline uint32_t LargestRecordWords(const std::string& records) {
    uint32_t largest = 0;
    for (std::size_t at = 0; at + 4 <= records.size();) {
        uint32_t words = 0;
        for (int i = 3; i >= 0; --i)
            words =
                words << 8 | static_cast<unsigned char>(records[at + static_cast<std::size_t>(i)]);
        largest = std::max(largest, words);
        at += std::size_t{words} * 2;
    }
    return largest;
}

// 162 bytes: a bitmap whose header says it is 16 bytes long. libwmf loops for ever on it.
inline std::string HangingMetafile() {
    std::string bitmap = BitmapInfoHeader(16, 8, 8, 8, 0, 0).substr(0, 16);
    bitmap.append(110 - bitmap.size(), '\0');
    const std::string records = StretchDibRecord(bitmap) + EndOfMetafile();
    return MetafileOf(records, LargestRecordWords(records));
}

// 120 bytes: an RLE bitmap of 65535 x 65535 pixels. libwmf allocates 4.2 GB for it.
inline std::string HugeBitmapMetafile() {
    std::string bitmap = BitmapInfoHeader(40, 65535, 65535, 8, 1, 28);
    for (int i = 0; i < 14; ++i)
        bitmap += std::string("\x00\x01", 2);  // end-of-line codes
    const std::string records = StretchDibRecord(bitmap) + EndOfMetafile();
    return MetafileOf(records, LargestRecordWords(records));
}

// 38 bytes: a rectangle, and a header claiming a record of 2^31 words.
inline std::string HugeRecordMetafile() {
    std::string rectangle;
    for (int value : {10, 10, 0, 0})
        AppendLittleEndian(rectangle, static_cast<uint64_t>(value), 2);
    return MetafileOf(MetafileRecord(0x041B, rectangle) + EndOfMetafile(), 1U << 31);
}

// 52 bytes, as a fuzzer found them: a placeable metafile that draws nothing in a frame of
// 32767 inches a side. Drawn at its frame it is the largest picture taken, 4096 x 4096
// pixels (64 MB), for every use of the file.
inline std::string HugeFrameMetafile() {
    std::string header;
    AppendLittleEndian(header, 0x9AC6CDD7, 4);  // the placeable key
    AppendLittleEndian(header, 0, 2);           // handle
    for (int value : {0, 0, 32767, 32767})      // left, top, right, bottom
        AppendLittleEndian(header, static_cast<uint64_t>(value), 2);
    AppendLittleEndian(header, 1, 2);  // one unit an inch
    AppendLittleEndian(header, 0, 4);  // reserved
    uint16_t checksum = 0;
    for (std::size_t at = 0; at < header.size(); at += 2)
        checksum ^= static_cast<uint16_t>(static_cast<unsigned char>(header[at]) |
                                          static_cast<unsigned char>(header[at + 1]) << 8);
    AppendLittleEndian(header, checksum, 2);
    const std::string records = MetafileRecord(0x001E, {}) + EndOfMetafile();  // SaveDC
    return header + MetafileOf(records, LargestRecordWords(records));
}

// A bitmap file of `width` x `height` pixels, 8-bit RLE: `runs` runs of 255 pixels, then the
// end of the bitmap. A few hundred bytes that decode to as many pixels as the header says.
inline std::string RleBitmapFile(uint32_t width, uint32_t height, int runs) {
    std::string pixels;
    for (int i = 0; i < runs; ++i)
        pixels += std::string("\xFF\x01", 2);
    pixels += std::string("\x00\x01", 2);
    std::string palette;
    for (int i = 0; i < 256; ++i)
        AppendLittleEndian(palette, static_cast<uint64_t>(i) * 0x010101, 4);
    const std::string info =
        BitmapInfoHeader(40, width, height, 8, 1, static_cast<uint32_t>(pixels.size()));
    const uint64_t offset = 14 + info.size() + palette.size();
    std::string file = "BM";
    AppendLittleEndian(file, offset + pixels.size(), 4);
    AppendLittleEndian(file, 0, 4);
    AppendLittleEndian(file, offset, 4);
    return file + info + palette + pixels;
}

// 1 KB that once cost 134 MB for each use: a 5790 x 5790 bitmap.
inline std::string HugeRleBitmap() {
    return RleBitmapFile(5790, 5790, 0);
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace kestsss::test
