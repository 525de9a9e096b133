#include "platform/server_background.h"

#include <QEvent>
#include <QPlatformSurfaceEvent>
#include <QWidget>
#include <QWindow>

#include "platform/x11_display.h"

// Xlib last: its macros (Bool, Status, None) break the Qt headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kestsss::platform {
namespace {

bool IsRgb32(const XWindowAttributes& attributes) {
    const Visual* visual = attributes.visual;
    return attributes.depth == 24 && visual != nullptr && visual->red_mask == 0xFF0000 &&
           visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
}

// The tile as a pixmap of the window's depth; the window's background keeps its own
// reference, so the caller frees it at once.
Pixmap UploadTile(Display* display, Window window, const XWindowAttributes& attributes,
                  const QImage& source) {
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<unsigned>(image.width());
    const auto height = static_cast<unsigned>(image.height());
    const Pixmap pixmap = XCreatePixmap(display, window, width, height, 24);
    XImage* x = XCreateImage(display, attributes.visual, 24, ZPixmap, 0,
                             reinterpret_cast<char*>(image.bits()), width, height, 32,
                             static_cast<int>(image.bytesPerLine()));
    if (x != nullptr) {
        const GC gc = XCreateGC(display, pixmap, 0, nullptr);
        XPutImage(display, pixmap, gc, x, 0, 0, 0, 0, width, height);
        XFreeGC(display, gc);
        x->data = nullptr;  // the pixels belong to the QImage
        XDestroyImage(x);
    }
    return pixmap;
}

bool SetBackground(Display* display, Window window, QColor colour, const QImage& tile) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || !IsRgb32(attributes)) {
        return false;
    }
    XSetWindowBackground(display, window, colour.rgb() & 0xFFFFFFu);
    if (!tile.isNull()) {
        const Pixmap pixmap = UploadTile(display, window, attributes, tile);
        XSetWindowBackgroundPixmap(display, window, pixmap);
        XFreePixmap(display, pixmap);
    }
    // A window already shown gets its new background now, not at the next exposure.
    XClearWindow(display, window);
    XFlush(display);
    return true;
}

// Sets the background again on each new native window of the widget, before it is mapped.
class BackgroundKeeper final : public QObject {
  public:
    BackgroundKeeper(QWindow& window, QColor colour, QImage tile)
        : QObject(&window), colour_(colour), tile_(std::move(tile)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated) {
            if (Display* display = XDisplay(); display != nullptr) {
                SetBackground(display, static_cast<Window>(static_cast<QWindow*>(watched)->winId()),
                              colour_, tile_);
            }
        }
        return false;
    }

  private:
    QColor colour_;
    QImage tile_;
};

}  // namespace

bool LetServerDrawBackground(QWidget& window, QColor colour, const QImage& tile) {
    Display* display = XDisplay();
    if (display == nullptr) {
        return false;
    }
    const auto id = static_cast<Window>(window.winId());
    QWindow* handle = window.windowHandle();
    if (handle == nullptr || !SetBackground(display, id, colour, tile)) {
        return false;
    }
    handle->installEventFilter(new BackgroundKeeper(*handle, colour, tile));
    // Qt neither fills the window nor keeps an image to paint it from.
    window.setAutoFillBackground(false);
    window.setAttribute(Qt::WA_NoSystemBackground);
    window.setAttribute(Qt::WA_OpaquePaintEvent);
    window.setAttribute(Qt::WA_PaintOnScreen);
    return true;
}

}  // namespace kestsss::platform
