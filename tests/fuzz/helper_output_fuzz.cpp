// What the metafile helper sends back, read by the program: only one whole image of a bounded
// size is taken.
#include <QImage>
#include <cstdint>

#include "pictures/picture_cage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QImage image = kestsss::platform::ImageFromHelperOutput(bytes);
    if (image.width() > kestsss::platform::MetafileImageLargestSide ||
        image.height() > kestsss::platform::MetafileImageLargestSide)
        __builtin_trap();
    return 0;
}
