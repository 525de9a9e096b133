// Windows metafiles, for the picture loader only. libwmf's headers define macros that clash
// with Qt's, so everything that touches libwmf lives behind these two functions.
#pragma once

#include <QByteArray>
#include <QImage>

namespace kestsss::platform {

// Whether `data` starts like a metafile: a placeable header, or a standard metafile header
// of a memory or disk metafile.
bool IsMetafile(const QByteArray& data);

// The metafile drawn into an image of its frame (transparent where it draws nothing); a null
// image when it is truncated, corrupt or has no frame.
QImage RenderMetafile(const QByteArray& data);

}  // namespace kestsss::platform
