#include "pictures/picture_wmf.h"

#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QSvgRenderer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

// libwmf last: its fund.h defines U8, U16, S16 and more as macros, which break Qt's headers.
#include <libwmf/api.h>
#include <libwmf/svg.h>

namespace kestsss::platform {
namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr qsizetype kPlaceableHeaderBytes = 22;
constexpr qsizetype kStandardHeaderBytes = 18;
constexpr qsizetype kRecordHeaderBytes = 6;
constexpr uint16_t kEndOfFileFunction = 0x0000;
constexpr double kScreenDotsPerInch = 96.0;
// libwmf measures a placeable metafile in points, from the frame's top-left corner.
constexpr double kPointsPerInch = 72.0;
// A frame larger than this is drawn smaller, keeping its shape, rather than asking for an
// image of gigabytes.
constexpr int kLargestSide = 4096;

bool IsPlaceable(const QByteArray& data) {
    return data.size() >= kPlaceableHeaderBytes &&
           qFromLittleEndian<quint32>(data.constData()) == kPlaceableKey;
}

qsizetype StandardHeaderOffset(const QByteArray& data) {
    return IsPlaceable(data) ? kPlaceableHeaderBytes : 0;
}

// Type 1 (memory) or 2 (disk), a header of nine words, and one of the two versions the
// desktop writes (1.0 and 3.0).
bool HasStandardHeader(const QByteArray& data, qsizetype at) {
    if (data.size() < at + kStandardHeaderBytes)
        return false;
    const uint16_t type = qFromLittleEndian<quint16>(data.constData() + at);
    const uint16_t headerWords = qFromLittleEndian<quint16>(data.constData() + at + 2);
    const uint16_t version = qFromLittleEndian<quint16>(data.constData() + at + 4);
    return (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300);
}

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

// Where the picture lies in libwmf's coordinates, and how many screen pixels it covers.
struct Frame {
    wmfD_Rect source;
    QSize pixels;
};

// The image size for a frame of `width` by `height` screen pixels, shrunk to fit
// kLargestSide and `shownAt` (when given); empty when the frame is less than a pixel or not a
// number.
QSize PixelSize(double width, double height, QSize shownAt) {
    if (!(width >= 0.5 && height >= 0.5))
        return {};
    double scale = std::min(1.0, kLargestSide / std::max(width, height));
    if (shownAt.width() > 0 && shownAt.height() > 0)
        scale = std::min({scale, shownAt.width() / width, shownAt.height() / height});
    return QSize(std::max(1, static_cast<int>(std::lround(width * scale))),
                 std::max(1, static_cast<int>(std::lround(height * scale))));
}

// A placeable metafile carries its frame in its header, with the number of its units that
// make an inch: it is shown at the screen's 96 dots per inch.
std::optional<Frame> PlaceableFrame(const QByteArray& data, QSize shownAt) {
    const int width = qFromLittleEndian<qint16>(data.constData() + 10) -
                      qFromLittleEndian<qint16>(data.constData() + 6);
    const int height = qFromLittleEndian<qint16>(data.constData() + 12) -
                       qFromLittleEndian<qint16>(data.constData() + 8);
    const uint16_t unitsPerInch = qFromLittleEndian<quint16>(data.constData() + 14);
    if (width <= 0 || height <= 0 || unitsPerInch == 0)
        return std::nullopt;
    const double inchesWide = width / static_cast<double>(unitsPerInch);
    const double inchesHigh = height / static_cast<double>(unitsPerInch);
    Frame frame{};
    frame.source.BR.x = static_cast<float>(inchesWide * kPointsPerInch);
    frame.source.BR.y = static_cast<float>(inchesHigh * kPointsPerInch);
    frame.pixels =
        PixelSize(inchesWide * kScreenDotsPerInch, inchesHigh * kScreenDotsPerInch, shownAt);
    if (frame.pixels.isEmpty())
        return std::nullopt;
    return frame;
}

// A metafile without a frame of its own is shown as far as it draws, one logical unit to a
// pixel (the desktop's default mapping).
std::optional<Frame> DrawnFrame(const wmfD_Rect& drawn, QSize shownAt) {
    Frame frame{drawn, PixelSize(double{drawn.BR.x} - double{drawn.TL.x},
                                 double{drawn.BR.y} - double{drawn.TL.y}, shownAt)};
    if (frame.pixels.isEmpty())
        return std::nullopt;
    return frame;
}

// One libwmf session with its SVG device, writing into a memory stream. Every buffer the
// library hands out belongs to it and goes when the session is destroyed.
class SvgSession {
  public:
    SvgSession() {
        wmfAPI_Options options{};
        options.function = wmf_svg_function;
        // Quiet: a bad file is reported by a null picture, not by lines on stderr.
        const unsigned long flags =
            WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
        if (wmf_api_create(&api_, flags, &options) != wmf_E_None)
            Close();
    }
    ~SvgSession() { Close(); }
    SvgSession(const SvgSession&) = delete;
    SvgSession& operator=(const SvgSession&) = delete;

    // The metafile as SVG text, drawn into `frame`; empty when libwmf cannot play it.
    // `placeable` is the frame from a placeable header; without one, the frame is what the
    // metafile draws.
    QByteArray ToSvg(QByteArray data, std::optional<Frame> placeable, QSize shownAt) {
        if (api_ == nullptr)
            return {};
        auto* bytes = reinterpret_cast<unsigned char*>(data.data());
        if (wmf_mem_open(api_, bytes, static_cast<long>(data.size())) != wmf_E_None)
            return {};
        wmfD_Rect drawn{};
        if (wmf_scan(api_, 0, &drawn) != wmf_E_None)
            return {};
        const std::optional<Frame> frame = placeable ? placeable : DrawnFrame(drawn, shownAt);
        if (!frame)
            return {};
        pixels_ = frame->pixels;
        return Play(*frame);
    }

    QSize Pixels() const { return pixels_; }

  private:
    QByteArray Play(const Frame& frame) {
        wmf_svg_t* device = WMF_SVG_GetData(api_);
        device->bbox = frame.source;
        device->width = static_cast<unsigned int>(frame.pixels.width());
        device->height = static_cast<unsigned int>(frame.pixels.height());
        device->flags |= WMF_SVG_INLINE_IMAGES;
        device->out = wmf_stream_create(api_, nullptr);
        if (device->out == nullptr)
            return {};
        wmfD_Rect played = frame.source;
        const wmf_error_t result = wmf_play(api_, 0, &played);
        char* text = nullptr;
        unsigned long length = 0;
        wmf_stream_destroy(api_, device->out, &text, &length);
        device->out = nullptr;
        if (result != wmf_E_None || text == nullptr)
            return {};
        return QByteArray(text, static_cast<qsizetype>(length));
    }

    void Close() {
        if (api_ != nullptr)
            wmf_api_destroy(api_);
        api_ = nullptr;
    }

    wmfAPI* api_ = nullptr;
    QSize pixels_;
};

// libwmf's SVG device leaves the fill of a polyline unsaid, and SVG fills such a shape in
// black: an open line must stay a line.
QByteArray WithUnfilledPolylines(QByteArray svg) {
    static const QByteArray kElement = "<polyline";
    static const QByteArray kStyle = "style=\"";
    for (qsizetype at = svg.indexOf(kElement); at >= 0; at = svg.indexOf(kElement, at + 1)) {
        const qsizetype style = svg.indexOf(kStyle, at);
        const qsizetype end = svg.indexOf('>', at);
        if (style < 0 || style > end)
            continue;
        svg.insert(style + kStyle.size(), "fill:none; ");
    }
    return svg;
}

QImage RenderSvg(const QByteArray& svg, QSize pixels) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    return image;
}

}  // namespace

bool IsMetafile(const QByteArray& data) {
    return IsPlaceable(data) || HasStandardHeader(data, 0);
}

bool MetafilePassesChecks(const QByteArray& data) {
    const qsizetype header = StandardHeaderOffset(data);
    return HasStandardHeader(data, header) && RecordsAreWhole(data, header);
}

QImage RenderMetafileInProcess(const QByteArray& data, QSize shownAt) {
    if (!HasStandardHeader(data, StandardHeaderOffset(data)))
        return {};
    std::optional<Frame> placeableFrame;
    if (IsPlaceable(data)) {
        placeableFrame = PlaceableFrame(data, shownAt);
        if (!placeableFrame)
            return {};
    }
    SvgSession session;
    const QByteArray svg = session.ToSvg(data, placeableFrame, shownAt);
    if (svg.isEmpty())
        return {};
    return RenderSvg(WithUnfilledPolylines(svg), session.Pixels());
}

}  // namespace kestsss::platform
