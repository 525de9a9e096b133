// A metafile drawn by libwmf in the calling process: what the caged helper does, and only
// it (and the metafile fuzz target) links this. libwmf's headers define macros that clash
// with Qt's, so everything that touches libwmf lives behind this function.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace kestsss::platform {

// The metafile drawn into an image of its frame (transparent where it draws nothing): a null
// image when it has no frame or libwmf fails on it. A frame larger than `shownAt` (when
// given) is drawn smaller, keeping its shape. For data that passed MetafilePassesChecks.
QImage RenderMetafileInProcess(const QByteArray& data, QSize shownAt = {});

}  // namespace kestsss::platform
