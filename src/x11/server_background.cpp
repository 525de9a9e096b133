#include "x11/server_background.h"

#include <QWidget>
#include <QWindow>

#include "x11/native_window_watch.h"
#include "x11/x11_display.h"
#include "x11/x11_rgb32.h"

namespace kestsss::platform {
namespace {

bool SetBackground(xcb_connection_t* connection, xcb_window_t window, QColor colour,
                   const QImage& tile) {
    if (!HoldsRgb32(connection, window)) {
        return false;
    }
    const std::uint32_t pixel = Rgb32Pixel(colour);
    xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXEL, &pixel);
    if (!tile.isNull()) {
        // The window's background keeps its own reference: the pixmap goes at once.
        const xcb_pixmap_t pixmap = UploadRgb32(connection, window, tile);
        xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXMAP, &pixmap);
        xcb_free_pixmap(connection, pixmap);
    }
    // A window already shown gets its new background now, not at the next exposure.
    xcb_clear_area(connection, 0, window, 0, 0, 0, 0);
    xcb_flush(connection);
    return true;
}

}  // namespace

bool LetServerDrawBackground(QWidget& window, QColor colour, const QImage& tile) {
    xcb_connection_t* connection = XcbConnection();
    if (connection == nullptr) {
        return false;
    }
    // winId() makes the native window, and with it the handle.
    const auto id = static_cast<xcb_window_t>(window.winId());
    QWindow* handle = window.windowHandle();
    if (handle == nullptr || !SetBackground(connection, id, colour, tile)) {
        return false;
    }
    // Again on each new native window of the widget, before it is mapped.
    OnEachNewNativeWindow(*handle, [connection, colour, tile](std::uint32_t made) {
        SetBackground(connection, made, colour, tile);
    });
    // Qt neither fills the window nor keeps an image to paint it from.
    window.setAutoFillBackground(false);
    window.setAttribute(Qt::WA_NoSystemBackground);
    window.setAttribute(Qt::WA_OpaquePaintEvent);
    window.setAttribute(Qt::WA_PaintOnScreen);
    return true;
}

}  // namespace kestsss::platform
