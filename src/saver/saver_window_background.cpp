// The saver window's background: its colour, and in pattern mode the tiles painted over it.
#include <QPaintEvent>
#include <QPainter>

#include "lock/run_window.h"
#include "saver/background.h"
#include "saver/saver_window.h"

namespace kestsss {

void SaverWindow::resizeEvent(QResizeEvent*) {
    // A host's window that changes size changes the screen the picture moves over.
    if (platform::RunsInHostWindow()) {
        FollowStageSize();
    }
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
    if (backgroundDrawnByServer_) {
        // The server has filled the exposed part; the picture may have stood there.
        PresentPicture();
        return;
    }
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
