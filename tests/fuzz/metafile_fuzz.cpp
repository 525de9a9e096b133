// The checks made before libwmf sees a metafile, and libwmf itself on what passes them, in
// this process: a hang, a crash or a huge allocation here is a file the checks let through.
#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <cstdlib>

#include "pictures/metafile_checks.h"
#include "pictures/metafile_render.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!kestsss::platform::MetafilePassesChecks(bytes))
        return 0;
    const QImage image = kestsss::platform::RenderMetafileInProcess(bytes);
    if (image.width() > 4096 || image.height() > 4096)
        __builtin_trap();
    return 0;
}
