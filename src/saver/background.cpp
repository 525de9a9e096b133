#include "saver/background.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "saver/cover_window.h"
#include "saver/saver_window.h"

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

void SaverWindow::resizeEvent(QResizeEvent*) {
    MeasureWindow();
    if (serverPicture_ != nullptr) {
        serverPicture_->SetBackdrop(Backdrop());
    }
}

void SaverWindow::MeasureWindow() {
    if (!state_.PatternMode) {
        return;
    }
    windowHeightPixels_ = height();
    windowWidthPixels_ = width();
}

void SaverWindow::paintEvent(QPaintEvent* event) {
    TilePattern(event->rect());
}

void SaverWindow::TilePattern(const QRect& area) {
    // The background colour has filled the area already; only the pattern needs a painter,
    // and opening one costs more than the rest of a step.
    if (!state_.PatternMode) {
        return;
    }
    QPainter painter(this);
    PaintTiles(
        painter,
        {patternTile_->Picture(), tileWidth_, tileHeight_, windowWidthPixels_, windowHeightPixels_},
        area);
}

QColor SaverWindow::BackgroundColour() const {
    return palette().color(QPalette::Window);
}

void SaverWindow::SetBackgroundColour(QColor colour) {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colour);
    setPalette(colours);
}

}  // namespace kestsss
