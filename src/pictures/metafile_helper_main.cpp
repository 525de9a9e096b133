// kestsss-metafile [WIDTH HEIGHT]: draws the metafile on its standard input with libwmf,
// no larger than WIDTH x HEIGHT when given, and writes the image on its standard output (the
// format in picture_cage.h). The program starts it with a memory and a time limit, so that a
// file libwmf cannot cope with costs only its own picture.
#include <unistd.h>

#include <QGuiApplication>
#include <QtEndian>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "pictures/metafile_render.h"
#include "pictures/picture_cage.h"

namespace {

// A picture file is read whole by the program only up to this size.
constexpr qsizetype LargestInput = qsizetype{64} * 1024 * 1024;

QByteArray ReadInput() {
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(0, buffer, sizeof buffer);
        if (n <= 0 || data.size() + n > LargestInput)
            return n == 0 ? data : QByteArray();
        data.append(buffer, n);
    }
}

bool WriteAll(const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = write(1, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteImage(const QImage& image) {
    char header[12];
    std::copy(std::begin(kestsss::platform::MetafileImageTag),
              std::end(kestsss::platform::MetafileImageTag), header);
    qToLittleEndian<quint32>(static_cast<quint32>(image.width()), header + 4);
    qToLittleEndian<quint32>(static_cast<quint32>(image.height()), header + 8);
    if (!WriteAll(header, sizeof header))
        return false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const char*>(image.constScanLine(y));
        if (!WriteAll(row, static_cast<size_t>(image.width()) * 4))
            return false;
    }
    return true;
}

// The largest size the image is shown at, from the two arguments; none without them.
QSize ShownAt(int argc, char** argv) {
    if (argc != 3)
        return {};
    int width = 0;
    int height = 0;
    const auto w = std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), width);
    const auto h = std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), height);
    if (w.ec != std::errc() || h.ec != std::errc())
        return {};
    return QSize(width, height);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Text in a metafile is drawn with the application's fonts.
    const QSize shownAt = ShownAt(argc, argv);
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    const QByteArray data = ReadInput();
    // The caller has checked the data; whatever libwmf still does with it stays in here.
    QImage image = kestsss::platform::RenderMetafileInProcess(data, shownAt);
    if (image.isNull() || image.width() > kestsss::platform::MetafileImageLargestSide ||
        image.height() > kestsss::platform::MetafileImageLargestSide)
        return 3;
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return WriteImage(image) ? 0 : 4;
}
