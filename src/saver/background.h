// The tiled background of pattern mode.
#pragma once

#include <QPixmap>
#include <QRect>

class QPainter;

namespace kestsss {

// The tiling of a window: tiles of tileWidth x tileHeight from the window's top-left corner
// through windowWidth and windowHeight inclusive; the last row and column may reach past the
// window's edge.
struct Tiling {
    QPixmap tile;
    int tileWidth = 0;
    int tileHeight = 0;
    int windowWidth = 0;
    int windowHeight = 0;
};

// Draws the tiles of `tiling` that meet `area`: the painter is clipped to that area, so
// tiles outside it would change nothing. Draws nothing for a tile of zero width or height.
void PaintTiles(QPainter& painter, const Tiling& tiling, const QRect& area);

}  // namespace kestsss
