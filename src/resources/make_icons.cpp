// Writes the program's icon into an icon theme's folders, for installing: the 32 x 32 image
// as drawn, larger sizes made from it pixel for pixel, so the picture stays sharp, the small
// sizes of menus and panels (16, 22, 24) scaled down from it, and a scalable one: the same
// pixels as squares of an SVG picture.
//   make_icons DIRECTORY   writes DIRECTORY/<n>x<n>/apps/kestsss.png and
//                          DIRECTORY/scalable/apps/kestsss.svg
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <array>
#include <cstdio>

#include "resources/icons.h"

namespace {

// Each run of equal pixels in a row is one rectangle; transparent pixels are left out.
QByteArray PixelsAsSvg(const QImage& icon) {
    QByteArray svg = QStringLiteral(
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                         "viewBox=\"0 0 %1 %2\" shape-rendering=\"crispEdges\">\n")
                         .arg(icon.width())
                         .arg(icon.height())
                         .toUtf8();
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width();) {
            const QRgb pixel = icon.pixel(x, y);
            int end = x + 1;
            while (end < icon.width() && icon.pixel(end, y) == pixel) {
                ++end;
            }
            if (qAlpha(pixel) != 0) {
                svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"1\" "
                                      "fill=\"%4\"/>\n")
                           .arg(x)
                           .arg(y)
                           .arg(end - x)
                           .arg(QColor(pixel).name())
                           .toUtf8();
            }
            x = end;
        }
    }
    svg += "</svg>\n";
    return svg;
}

bool WriteSvg(const QString& directory, const QImage& icon) {
    const QString folder = directory + QStringLiteral("/scalable/apps");
    QFile file(folder + QStringLiteral("/kestsss.svg"));
    return QDir().mkpath(folder) && file.open(QIODevice::WriteOnly) &&
           file.write(PixelsAsSvg(icon)) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_icons DIRECTORY\n", stderr);
        return 2;
    }
    const QImage icon = kestsss::ProgramIcon().convertToFormat(QImage::Format_ARGB32);
    const QString directory = QString::fromLocal8Bit(argv[1]);
    for (const int size : std::array{16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(directory).arg(size);
        const QImage scaled =
            icon.scaled(size, size, Qt::IgnoreAspectRatio,
                        size < icon.width() ? Qt::SmoothTransformation : Qt::FastTransformation);
        if (!QDir().mkpath(folder) || !scaled.save(folder + QStringLiteral("/kestsss.png"))) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    if (!WriteSvg(directory, icon)) {
        std::fprintf(stderr, "make_icons: cannot write the scalable icon in %s\n",
                     qPrintable(directory));
        return 1;
    }
    return 0;
}
