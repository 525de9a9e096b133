#include "pictures/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "files/file_lookup.h"
#include "pictures/metafile_checks.h"
#include "pictures/picture_cage.h"

namespace kestsss::platform {
namespace {

// Pictures of the old desktop are small; a file this large is none of them, and reading it
// whole would only cost memory.
constexpr qint64 kLargestFile = qint64{64} * 1024 * 1024;

constexpr qsizetype kBitmapFileHeaderBytes = 14;
constexpr qsizetype kIconDirectoryBytes = 6;
constexpr qsizetype kIconEntryBytes = 16;

// A picture larger than this on a side (at most 16 M pixels) is no picture of the old
// desktop; a header stating one is refused before anything is allocated for it.
constexpr uint64_t kLargestSide = 4096;
constexpr uint64_t kMostPixels = uint64_t{16} * 1024 * 1024;

bool SizeIsBounded(uint64_t width, uint64_t height) {
    return width <= kLargestSide && height <= kLargestSide && width * height <= kMostPixels;
}

// The whole of the named file; nothing when there is no such regular file (a directory or a
// device would fail or block) or it cannot be read.
std::optional<QByteArray> ReadPictureFile(std::string_view fileName) {
    if (fileName.empty())
        return std::nullopt;
    const std::optional<std::string> path = FindFileIgnoringCase(fileName);
    if (!path)
        return std::nullopt;
    std::error_code error;
    if (!std::filesystem::is_regular_file(*path, error))
        return std::nullopt;
    QFile file(QFile::decodeName(QByteArray::fromStdString(*path)));
    if (file.size() > kLargestFile || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool IsBitmap(const QByteArray& data) {
    return data.startsWith("BM");
}

bool IsIcon(const QByteArray& data) {
    return data.size() >= kIconDirectoryBytes &&
           qFromLittleEndian<quint16>(data.constData()) == 0 &&
           qFromLittleEndian<quint16>(data.constData() + 2) == 1 &&
           qFromLittleEndian<quint16>(data.constData() + 4) > 0;
}

// How many bytes a bitmap file needs to hold all its pixels, from its headers: the old
// core header or any of the later info headers. Nothing when the headers do not fit.
std::optional<uint64_t> BitmapBytesNeeded(const QByteArray& data) {
    if (data.size() < kBitmapFileHeaderBytes + 4)
        return std::nullopt;
    const uint32_t infoBytes =
        qFromLittleEndian<quint32>(data.constData() + kBitmapFileHeaderBytes);
    if (infoBytes != 12 && infoBytes < 40)
        return std::nullopt;
    if (uint64_t(data.size()) < kBitmapFileHeaderBytes + uint64_t{infoBytes})
        return std::nullopt;
    const qsizetype info = kBitmapFileHeaderBytes;
    uint64_t width = 0, height = 0, bitsPerPixel = 0, compression = 0, compressedBytes = 0;
    if (infoBytes == 12) {
        width = qFromLittleEndian<quint16>(data.constData() + info + 4);
        height = qFromLittleEndian<quint16>(data.constData() + info + 6);
        bitsPerPixel = qFromLittleEndian<quint16>(data.constData() + info + 10);
    } else {
        width = uint64_t(std::llabs(
            static_cast<int32_t>(qFromLittleEndian<quint32>(data.constData() + info + 4))));
        height = uint64_t(std::llabs(
            static_cast<int32_t>(qFromLittleEndian<quint32>(data.constData() + info + 8))));
        bitsPerPixel = qFromLittleEndian<quint16>(data.constData() + info + 14);
        compression = qFromLittleEndian<quint32>(data.constData() + info + 16);
        compressedBytes = qFromLittleEndian<quint32>(data.constData() + info + 20);
    }
    if (!SizeIsBounded(width, height))
        return std::nullopt;
    // Uncompressed rows (plain or with bit-field masks) are padded to four bytes; compressed
    // pixels state their own size.
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    const uint64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    const uint64_t pixelBytes = uncompressed ? rowBytes * height : compressedBytes;
    const uint64_t pixelsStart =
        std::max<uint64_t>(qFromLittleEndian<quint32>(data.constData() + 10),
                           kBitmapFileHeaderBytes + uint64_t{infoBytes});
    return pixelsStart + pixelBytes;
}

// Bitmaps and device-independent bitmaps alike are "BM" files, read by Qt's BMP reader
// named outright (Qt's own ".dib" reader expects a bitmap without its file header).
QImage DecodeBitmap(const QByteArray& data) {
    const std::optional<uint64_t> needed = BitmapBytesNeeded(data);
    if (!needed || *needed > uint64_t(data.size()))
        return {};
    QImage image;
    image.loadFromData(data, "BMP");
    return image;
}

// The size an icon image states in its own header (a PNG's or a bitmap's, whose height
// counts the mask rows too); nothing when the image is too short to say.
std::optional<std::pair<uint64_t, uint64_t>> IconImageSize(const QByteArray& data, uint64_t offset,
                                                           uint64_t bytes) {
    const char* image = data.constData() + offset;
    if (bytes >= 24 && QByteArray::fromRawData(image, 8) == "\x89PNG\r\n\x1a\n")
        return std::pair{uint64_t{qFromBigEndian<quint32>(image + 16)},
                         uint64_t{qFromBigEndian<quint32>(image + 20)}};
    if (bytes < 12)
        return std::nullopt;
    return std::pair{
        uint64_t(std::llabs(static_cast<int32_t>(qFromLittleEndian<quint32>(image + 4)))),
        uint64_t(std::llabs(static_cast<int32_t>(qFromLittleEndian<quint32>(image + 8)))) / 2};
}

// A directory entry whose image lies wholly inside the file and states a bounded size.
bool IconEntryIsWhole(const QByteArray& data, int index) {
    const qsizetype entry = kIconDirectoryBytes + index * kIconEntryBytes;
    const uint64_t bytes = qFromLittleEndian<quint32>(data.constData() + entry + 8);
    const uint64_t offset = qFromLittleEndian<quint32>(data.constData() + entry + 12);
    if (bytes == 0 || offset + bytes > uint64_t(data.size()))
        return false;
    const auto size = IconImageSize(data, offset, bytes);
    return size && SizeIsBounded(size->first, size->second);
}

qint64 Area(const QImage& image) {
    return qint64{image.width()} * image.height();
}

// An icon file holds the same icon in several sizes: the largest one is the picture. A file
// cut off anywhere is refused as a whole, like a cut-off bitmap.
QImage DecodeIcon(const QByteArray& data) {
    const int count = qFromLittleEndian<quint16>(data.constData() + 4);
    if (data.size() < kIconDirectoryBytes + count * kIconEntryBytes)
        return {};
    for (int index = 0; index < count; ++index) {
        if (!IconEntryIsWhole(data, index))
            return {};
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ICO");
    QImage largest;
    for (int index = 0; index < count; ++index) {
        if (!reader.jumpToImage(index))
            continue;
        const QImage image = reader.read();
        if (Area(image) > Area(largest))
            largest = image;
    }
    return largest;
}

}  // namespace

// The kind is told by the content alone: a ".dib" is often an ordinary bitmap, and a picture
// may carry any suffix.
QImage DecodePicture(const QByteArray& data, QSize shownAt) {
    if (IsBitmap(data))
        return DecodeBitmap(data);
    if (IsIcon(data))
        return DecodeIcon(data);
    if (IsMetafile(data))
        return RenderMetafile(data, shownAt);
    return {};
}

QImage LoadPicture(std::string_view fileName, QSize shownAt) {
    const std::optional<QByteArray> data = ReadPictureFile(fileName);
    if (!data)
        return {};
    return DecodePicture(*data, shownAt);
}

}  // namespace kestsss::platform
