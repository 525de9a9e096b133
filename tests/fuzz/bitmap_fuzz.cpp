// Bitmaps, device-independent bitmaps and icons, decoded as a picture file is: whatever comes
// out is bounded by the picture size limit.
#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <cstdlib>

#include "pictures/metafile_checks.h"
#include "pictures/picture.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Metafiles have targets of their own; here they would start the helper.
    if (kestsss::platform::IsMetafile(bytes))
        return 0;
    const QImage image = kestsss::platform::DecodePicture(bytes);
    if (image.width() > 4096 || image.height() > 4096)
        __builtin_trap();
    return 0;
}
