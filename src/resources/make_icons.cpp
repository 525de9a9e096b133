// Writes the program's icon into an icon theme's folders, for installing: the 32 x 32 image
// as drawn, and larger sizes made from it pixel for pixel, so the picture stays sharp.
//   make_icons DIRECTORY   writes DIRECTORY/<n>x<n>/apps/kestsss.png
#include <QDir>
#include <QImage>
#include <array>
#include <cstdio>

#include "resources/icons.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_icons DIRECTORY\n", stderr);
        return 2;
    }
    const QImage icon = kestsss::ProgramIcon();
    const QString directory = QString::fromLocal8Bit(argv[1]);
    for (const int size : std::array{32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(directory).arg(size);
        const QImage scaled =
            icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (!QDir().mkpath(folder) || !scaled.save(folder + QStringLiteral("/kestsss.png"))) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
