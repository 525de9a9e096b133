// Loading pictures from files: bitmaps (.bmp), device-independent bitmaps (.dib, told by
// their content rather than their suffix), icons (.ico, the largest image) and metafiles
// (.wmf, placeable or not).
#pragma once

#include <QImage>
#include <string_view>

namespace kestsss::platform {

// The picture in the named file, found without regard to case. An empty name, a missing file
// or one that is not a picture of these kinds gives a null image. A metafile, which has no
// pixels of its own, is drawn no larger than `shownAt` (keeping its shape) when that is
// given: the screen it is shown on, say.
QImage LoadPicture(std::string_view fileName, QSize shownAt = {});

// The picture in `data`, its kind told by its content alone; a null image when it is none.
QImage DecodePicture(const QByteArray& data, QSize shownAt = {});

}  // namespace kestsss::platform
