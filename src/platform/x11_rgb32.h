// Qt's RGB32 images on an X server whose visual holds the same pixels (0x00RRGGBB, 32 bits a
// pixel, depth 24): what the server-drawn picture and the server-drawn backgrounds share.
// Uses Xlib's types: include it after the Qt headers, as Xlib itself.
#pragma once

#include <QColor>
#include <QImage>

#include <X11/Xlib.h>

namespace kestsss::platform {

// Whether a window of `depth` and `visual` holds RGB32 pixels as they are.
bool MatchesRgb32(const Visual* visual, int depth);

// The pixel of `colour` in such a visual.
unsigned long Rgb32Pixel(QColor colour);

// A pixmap of depth 24 on `drawable`'s screen with the pixels of `image` (at least 1x1).
Pixmap UploadRgb32(Display* display, Drawable drawable, Visual* visual, const QImage& image);

}  // namespace kestsss::platform
