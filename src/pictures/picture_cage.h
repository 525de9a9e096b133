// The process a metafile is drawn in: libwmf trusts what a file states, so a hostile file
// may make it loop, allocate without bound or crash. It runs in the helper program next to
// this one, with an address-space and a time limit, and sends back the finished image.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <cstdint>

namespace kestsss::platform {

inline constexpr char MetafileHelperName[] = "kestsss-metafile";
inline constexpr uint64_t MetafileHelperAddressSpace = 512ULL * 1024 * 1024;
inline constexpr int MetafileHelperMilliseconds = 2000;

// What the helper writes on its standard output: this tag, the width and the height (each
// a little-endian 32-bit number), then the pixels, ARGB32 premultiplied, row by row.
inline constexpr char MetafileImageTag[4] = {'K', 'M', 'F', '1'};
inline constexpr int MetafileImageLargestSide = 4096;

// The image the helper draws from `data` (given to it as its standard input), no larger than
// `shownAt` when that is given (the helper's two arguments); a null image when it refuses
// the data, fails, crashes, runs out of its limits, the program is ending, or the helper is
// not there.
QImage RenderInHelper(const QByteArray& data, QSize shownAt = {});

// The metafile drawn in the helper, when it passes MetafilePassesChecks: as RenderInHelper.
QImage RenderMetafile(const QByteArray& data, QSize shownAt = {});

// The image in what the helper wrote; null unless it is exactly one image of a size the
// helper may send.
QImage ImageFromHelperOutput(const QByteArray& output);

}  // namespace kestsss::platform
