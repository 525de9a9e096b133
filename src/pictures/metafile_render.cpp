#include "pictures/metafile_render.h"

#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "pictures/metafile_checks.h"

// libwmf last: its macros clash with Qt's.
#include <libwmf/api.h>
#include <libwmf/svg.h>

namespace kestsss::platform {
namespace {

constexpr double kScreenDotsPerInch = 96.0;
// libwmf measures a placeable metafile in points, from the frame's top-left corner.
constexpr double kPointsPerInch = 72.0;
// A frame larger than this is drawn smaller, keeping its shape, rather than asking for an
// image of gigabytes.
constexpr int kLargestSide = 4096;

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
