#include "pictures/metafile_checks.h"

#include <QtEndian>

#include <cstdint>
#include <optional>

namespace kestsss::platform {
namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr qsizetype kPlaceableHeaderBytes = 22;
constexpr qsizetype kStandardHeaderBytes = 18;
constexpr qsizetype kRecordHeaderBytes = 6;
constexpr uint16_t kEndOfFileFunction = 0x0000;

// ---- Checks before libwmf reads the file ----
//
// libwmf trusts the sizes a metafile states: it allocates the header's largest record size
// up front and decodes a bitmap by its header's dimensions, looping or allocating without
// bound on a lying one. Such files are refused here.

constexpr uint64_t kMostBitmapPixels = uint64_t{16} * 1024 * 1024;

uint16_t Word(const QByteArray& data, qsizetype at) {
    return qFromLittleEndian<quint16>(data.constData() + at);
}

uint32_t DoubleWord(const QByteArray& data, qsizetype at) {
    return qFromLittleEndian<quint32>(data.constData() + at);
}

// Where a record's device-independent bitmap starts, counted from the record's start, for
// the records that carry one; nothing for other records and those without their bitmap.
struct BitmapRecord {
    uint16_t function;
    qsizetype bitmapAt;
    uint64_t wordsWithoutBitmap;  // 0: the record always carries its bitmap
};
constexpr BitmapRecord kBitmapRecords[] = {
    {0x0940, 22, 12},  // DIBBITBLT: raster operation and six coordinates
    {0x0B41, 26, 14},  // DIBSTRETCHBLT: raster operation and eight coordinates
    {0x0F43, 28, 0},   // STRETCHDIB: raster operation, colour usage, eight coordinates
    {0x0D33, 24, 0},   // SETDIBTODEV: colour usage and eight scan values
    {0x0142, 10, 0},   // DIBCREATEPATTERNBRUSH: style and colour usage
};

std::optional<qsizetype> BitmapOffset(uint16_t function, uint64_t recordWords) {
    for (const BitmapRecord& record : kBitmapRecords) {
        if (record.function == function) {
            if (recordWords == record.wordsWithoutBitmap)
                return std::nullopt;
            return record.bitmapAt;
        }
    }
    return std::nullopt;
}

bool KnownInfoHeaderSize(uint32_t bytes) {
    for (uint32_t known : {12U, 40U, 52U, 56U, 64U, 108U, 124U}) {
        if (bytes == known)
            return true;
    }
    return false;
}

// What a bitmap header states, as far as the checks need it.
struct BitmapHeader {
    uint32_t headerBytes = 0;
    int64_t width = 0;
    int64_t height = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t compression = 0;
    uint32_t compressedBytes = 0;
    uint32_t coloursUsed = 0;
};

BitmapHeader ReadBitmapHeader(const QByteArray& data, qsizetype at) {
    BitmapHeader header;
    header.headerBytes = DoubleWord(data, at);
    if (header.headerBytes == 12) {
        header.width = Word(data, at + 4);
        header.height = Word(data, at + 6);
        header.bitsPerPixel = Word(data, at + 10);
        return header;
    }
    header.width = static_cast<int32_t>(DoubleWord(data, at + 4));
    header.height = static_cast<int32_t>(DoubleWord(data, at + 8));
    header.bitsPerPixel = Word(data, at + 14);
    header.compression = DoubleWord(data, at + 16);
    header.compressedBytes = DoubleWord(data, at + 20);
    header.coloursUsed = DoubleWord(data, at + 32);
    return header;
}

// The bytes of the colour table and the pixels after the header; nothing when the header
// states no bitmap that can be decoded.
std::optional<uint64_t> BytesAfterHeader(const BitmapHeader& header) {
    const uint64_t width = static_cast<uint64_t>(header.width);
    const uint64_t height = static_cast<uint64_t>(std::llabs(header.height));
    if (header.width <= 0 || height == 0 || width * height > kMostBitmapPixels)
        return std::nullopt;
    const uint32_t bits = header.bitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return std::nullopt;
    const uint64_t entryBytes = header.headerBytes == 12 ? 3 : 4;
    uint64_t colours = header.coloursUsed != 0 ? header.coloursUsed : bits <= 8 ? 1U << bits : 0;
    if (header.compression == 3 && header.headerBytes == 40)
        colours += 3;  // the three bit-field masks
    const uint64_t rowBytes = (width * bits + 31) / 32 * 4;
    uint64_t pixelBytes = 0;
    switch (header.compression) {
        case 0:
        case 3:
            pixelBytes = rowBytes * height;
            break;
        case 1:
        case 2:
            if (header.compressedBytes == 0 || height != uint64_t(header.height))
                return std::nullopt;
            pixelBytes = header.compressedBytes;
            break;
        default:
            return std::nullopt;
    }
    return colours * entryBytes + pixelBytes;
}

// A bitmap of `available` bytes: its header is one libwmf knows, its dimensions are
// bounded, and its colours and pixels lie inside it.
bool BitmapIsSound(const QByteArray& data, qsizetype at, uint64_t available) {
    if (available < 4)
        return false;
    const uint32_t headerBytes = DoubleWord(data, at);
    if (!KnownInfoHeaderSize(headerBytes) || headerBytes > available)
        return false;
    const std::optional<uint64_t> rest = BytesAfterHeader(ReadBitmapHeader(data, at));
    return rest && *rest <= available - headerBytes;
}

// Every record must lie wholly inside the data, the last one must be the end-of-file
// record, every bitmap must be sound and the header's largest record must be no larger than
// the largest one there is: a cut-off, garbled or lying file is refused here.
bool RecordsAreWhole(const QByteArray& data, qsizetype header) {
    qsizetype at = header + kStandardHeaderBytes;
    uint64_t largestWords = 0;
    while (data.size() - at >= kRecordHeaderBytes) {
        const uint64_t recordWords = DoubleWord(data, at);
        const uint64_t recordBytes = recordWords * 2;
        if (recordBytes < kRecordHeaderBytes)
            return false;
        if (recordBytes > static_cast<uint64_t>(data.size() - at))
            return false;
        largestWords = std::max(largestWords, recordWords);
        const uint16_t function = Word(data, at + 4);
        if (function == kEndOfFileFunction)
            return DoubleWord(data, header + 12) <= largestWords;
        if (const std::optional<qsizetype> bitmap = BitmapOffset(function, recordWords)) {
            if (static_cast<uint64_t>(*bitmap) > recordBytes ||
                !BitmapIsSound(data, at + *bitmap, recordBytes - static_cast<uint64_t>(*bitmap)))
                return false;
        }
        at += static_cast<qsizetype>(recordBytes);
    }
    return false;
}

}  // namespace

bool IsPlaceable(const QByteArray& data) {
    return data.size() >= kPlaceableHeaderBytes &&
           qFromLittleEndian<quint32>(data.constData()) == kPlaceableKey;
}

qsizetype StandardHeaderOffset(const QByteArray& data) {
    return IsPlaceable(data) ? kPlaceableHeaderBytes : 0;
}

bool HasStandardHeader(const QByteArray& data, qsizetype at) {
    if (data.size() < at + kStandardHeaderBytes)
        return false;
    const uint16_t type = qFromLittleEndian<quint16>(data.constData() + at);
    const uint16_t headerWords = qFromLittleEndian<quint16>(data.constData() + at + 2);
    const uint16_t version = qFromLittleEndian<quint16>(data.constData() + at + 4);
    return (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300);
}

bool IsMetafile(const QByteArray& data) {
    return IsPlaceable(data) || HasStandardHeader(data, 0);
}

bool MetafilePassesChecks(const QByteArray& data) {
    const qsizetype header = StandardHeaderOffset(data);
    return HasStandardHeader(data, header) && RecordsAreWhole(data, header);
}

}  // namespace kestsss::platform
