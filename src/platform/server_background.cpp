#include "platform/server_background.h"

#include <QEvent>
#include <QPlatformSurfaceEvent>
#include <QWidget>
#include <QWindow>

#include "platform/x11_display.h"

// Xlib last: its macros (Bool, Status, None) break the Qt headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/x11_rgb32.h"

namespace kestsss::platform {
namespace {

bool SetBackground(Display* display, Window window, QColor colour, const QImage& tile) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        !MatchesRgb32(attributes.visual, attributes.depth)) {
        return false;
    }
    XSetWindowBackground(display, window, Rgb32Pixel(colour));
    if (!tile.isNull()) {
        // The window's background keeps its own reference: the pixmap goes at once.
        const Pixmap pixmap = UploadRgb32(display, window, attributes.visual, tile);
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
