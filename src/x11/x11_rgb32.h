// Qt's RGB32 images on an X server whose visual holds the same pixels (0x00RRGGBB, 32 bits a
// pixel, depth 24): what the server-drawn picture and the server-drawn backgrounds share.
// Plain xcb, on whichever connection the caller draws through.
#pragma once

#include <xcb/xcb.h>

#include <QColor>
#include <QImage>
#include <cstdint>

namespace kestsss::platform {

// Whether `window` exists and holds RGB32 pixels as they are: one round trip.
bool HoldsRgb32(xcb_connection_t* connection, xcb_window_t window);

// The pixel of `colour` in such a window.
std::uint32_t Rgb32Pixel(QColor colour);

// A pixmap of depth 24 on `drawable`'s screen with the pixels of `image` (at least 1x1).
xcb_pixmap_t UploadRgb32(xcb_connection_t* connection, xcb_drawable_t drawable,
                         const QImage& image);

}  // namespace kestsss::platform
