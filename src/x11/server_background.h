// A window background that the X server draws itself, on every exposure, from a colour and a
// tile: the program keeps no image of the window at all, which for a full-screen window is
// 8 MB at 1920x1080 and 33 MB at 3840x2160.
#pragma once

#include <QColor>
#include <QImage>

class QWidget;

namespace kestsss::platform {

// From now on the server fills `window` with `colour`, and with `tile` (when not null)
// repeated from the window's top-left corner over all of it, also in the window made again
// after another client destroyed it. False when the window is not on an X server with a
// 24-bit true-colour visual (the offscreen platform): the widget then paints itself. When
// true, Qt no longer fills or paints the window's background; the widget's paintEngine()
// must then return nullptr, so that Qt keeps no image of it.
bool LetServerDrawBackground(QWidget& window, QColor colour, const QImage& tile);

}  // namespace kestsss::platform
