/*
 * Compares what PaintTiles leaves on a black image with a plain reference loop that draws each
 * tile of the window under the same clip. Any pixel that differs fails the test, whether a tile is
 * missing, shifted or cut short.
 */
#include "saver/background.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "support/gui_application.h"

namespace kestsss {
namespace {

// The white first pixel and red last pixel make a tile drawn at a wrong offset show up in the
// comparison. Qt needs its GUI application before a QPixmap is made, so that call comes first.
QPixmap MarkedTile(int width, int height) {
    test::EnsureGuiApplication();
    QImage tile(width, height, QImage::Format_RGB32);
    tile.fill(Qt::blue);
    tile.setPixelColor(0, 0, Qt::white);
    tile.setPixelColor(width - 1, height - 1, Qt::red);
    return QPixmap::fromImage(tile);
}

QImage Paint(const Tiling& tiling, QSize window, const QRect& area) {
    QImage target(window, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter painter(&target);
    painter.setClipRect(area);
    PaintTiles(painter, tiling, area);
    return target;
}

// Every tile of the window, drawn one by one, clipped to the area.
QImage PaintEveryTile(const Tiling& tiling, QSize window, const QRect& area) {
    QImage target(window, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter painter(&target);
    painter.setClipRect(area);
    for (int y = 0; y <= tiling.windowHeight; y += tiling.tileHeight) {
        for (int x = 0; x <= tiling.windowWidth; x += tiling.tileWidth) {
            painter.drawPixmap(x, y, tiling.tile);
        }
    }
    return target;
}

TEST(PaintTiles, DrawsInAnAreaExactlyWhatTheWholeTilingDraws) {
    const QSize window(203, 151);
    const Tiling tiling{MarkedTile(7, 5), 7, 5, 203, 151};
    // The second area starts inside a tile (13 = 7 + 6, 22 = 4 * 5 + 2), the third covers the last
    // column and crosses two rows, and the last begins outside the window.
    for (const QRect& area : {QRect(0, 0, 203, 151), QRect(13, 22, 101, 126), QRect(196, 146, 7, 5),
                              QRect(-5, -5, 20, 20)}) {
        EXPECT_EQ(Paint(tiling, window, area), PaintEveryTile(tiling, window, area))
            << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
    }
}

TEST(PaintTiles, ATileOfZeroSizeDrawsNothing) {
    test::EnsureGuiApplication();
    const QSize window(64, 48);
    // The reference loop is no use here: with a step of zero it would never end.
    for (const Tiling& tiling :
         {Tiling{QPixmap(), 0, 0, 64, 48}, Tiling{MarkedTile(4, 4), 0, 4, 64, 48},
          Tiling{MarkedTile(4, 4), 4, 0, 64, 48}}) {
        const QImage painted = Paint(tiling, window, QRect(0, 0, 64, 48));
        // With 4 x 4 tiles from the origin, pixel (10, 10) would be blue, so black shows that
        // nothing was drawn.
        EXPECT_EQ(painted.pixelColor(10, 10), QColor(Qt::black));
    }
}

}  // namespace
}  // namespace kestsss
