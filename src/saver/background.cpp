#include "saver/background.h"

#include <QPainter>
#include <algorithm>

namespace kestsss {
namespace {

// The first multiple of `step` that a tile starting there and `step` long would reach
// `from` with.
int FirstTileAt(int from, int step) {
    return std::max(0, from / step * step);
}

}  // namespace

void PaintTiles(QPainter& painter, const Tiling& tiling, const QRect& area) {
    if (tiling.tileWidth < 1 || tiling.tileHeight < 1) {
        return;
    }
    const int lastY = std::min(area.bottom(), tiling.windowHeight);
    const int lastX = std::min(area.right(), tiling.windowWidth);
    for (int y = FirstTileAt(area.top(), tiling.tileHeight); y <= lastY; y += tiling.tileHeight) {
        for (int x = FirstTileAt(area.left(), tiling.tileWidth); x <= lastX;
             x += tiling.tileWidth) {
            painter.drawPixmap(x, y, tiling.tile, 0, 0, tiling.tileWidth, tiling.tileHeight);
        }
    }
}

}  // namespace kestsss
