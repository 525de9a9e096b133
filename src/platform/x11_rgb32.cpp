#include "platform/x11_rgb32.h"

#include <X11/Xutil.h>

#include <algorithm>

namespace kestsss::platform {
namespace {

// The rows one request carries, so that no request outgrows what the server takes (a
// pattern file may be as large as the screen).
constexpr int UploadBandRows = 128;

}  // namespace

bool MatchesRgb32(const Visual* visual, int depth) {
    return depth == 24 && visual != nullptr && visual->red_mask == 0xFF0000 &&
           visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
}

unsigned long Rgb32Pixel(QColor colour) {
    return colour.rgb() & 0xFFFFFFu;
}

Pixmap UploadRgb32(Display* display, Drawable drawable, Visual* visual, const QImage& source) {
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<unsigned>(std::max(1, image.width()));
    const auto height = static_cast<unsigned>(std::max(1, image.height()));
    const Pixmap pixmap = XCreatePixmap(display, drawable, width, height, 24);
    if (image.isNull()) {
        return pixmap;
    }
    const GC gc = XCreateGC(display, pixmap, 0, nullptr);
    for (int top = 0; top < image.height(); top += UploadBandRows) {
        const int rows = std::min(UploadBandRows, image.height() - top);
        XImage* x = XCreateImage(
            display, visual, 24, ZPixmap, 0, reinterpret_cast<char*>(image.scanLine(top)), width,
            static_cast<unsigned>(rows), 32, static_cast<int>(image.bytesPerLine()));
        if (x == nullptr) {
            break;
        }
        XPutImage(display, pixmap, gc, x, 0, 0, 0, top, width, static_cast<unsigned>(rows));
        x->data = nullptr;  // the pixels belong to the QImage
        XDestroyImage(x);
    }
    XFreeGC(display, gc);
    return pixmap;
}

}  // namespace kestsss::platform
