// Windows metafiles, for the picture loader only. libwmf's headers define macros that clash
// with Qt's, so everything that touches libwmf lives behind these functions.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace kestsss::platform {

// Whether `data` starts like a metafile: a placeable header, or a standard metafile header
// of a memory or disk metafile.
bool IsMetafile(const QByteArray& data);

// Whether libwmf may read `data`: a standard header, whole records up to the end-of-file
// record, a largest-record size in the header that no record exceeds by being smaller, and
// every bitmap with a known header, bounded dimensions and its pixels inside its record.
bool MetafilePassesChecks(const QByteArray& data);

// The metafile drawn into an image of its frame (transparent where it draws nothing), by
// libwmf in a process of its own with bounded memory and time: a null image when it is
// truncated, corrupt, has no frame, or libwmf fails, hangs or crashes on it. A frame larger
// than `shownAt` (when given) is drawn smaller, keeping its shape: no pixel is drawn that
// cannot be shown.
QImage RenderMetafile(const QByteArray& data, QSize shownAt = {});

// What the caged process does: libwmf in this process. For data that passed the checks.
QImage RenderMetafileInProcess(const QByteArray& data, QSize shownAt = {});

}  // namespace kestsss::platform
