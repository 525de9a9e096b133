/*
 * A window of its own that covers an area with a colour or a tiled pattern and hands its mouse and
 * key input to the saver window. The constructor settles the look and offers it to the X server;
 * painting by Qt is the fallback for when the server does not take it on.
 */
#include "saver/cover_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include "x11/server_background.h"
#include "lock/window_guard.h"

namespace kestsss {

CoverWindow::CoverWindow(const QRect& area, QColor colour, const Tiling* tiling,
                         QWidget& saverWindow, QScreen* screen)
    : QWidget(nullptr, Qt::Window | platform::GuardedWindowFlags),
      saverWindow_(saverWindow),
      tiled_(tiling != nullptr) {
    if (screen != nullptr) {
        setScreen(screen);  // before the native window is made: on that screen's root window
    }
    setWindowTitle(QStringLiteral("Kest's Screen Saver I"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colour);
    setPalette(colours);
    if (tiled_) {
        // A copy with this window's own size, so the tiles reach across `area`.
        tiling_ = *tiling;
        tiling_.windowWidth = area.width();
        tiling_.windowHeight = area.height();
    }
    setGeometry(area);
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    LetServerDraw(colour);
}

void CoverWindow::LetServerDraw(QColor colour) {
    QImage tile;
    if (tiled_ && tiling_.tileWidth > 0 && tiling_.tileHeight > 0) {
        // The tiles cover the whole window, as PaintTiles leaves it: one is the pattern.
        tile = QImage(tiling_.tileWidth, tiling_.tileHeight, QImage::Format_RGB32);
        // The colour goes under the pattern, for where its pixmap is transparent.
        tile.fill(colour);
        QPainter painter(&tile);
        // PaintTiles includes the window size as a last position, so a size of 0 x 0 draws exactly
        // one tile, at (0, 0).
        PaintTiles(painter, {tiling_.tile, tiling_.tileWidth, tiling_.tileHeight, 0, 0},
                   tile.rect());
    }
    drawnByServer_ = platform::LetServerDrawBackground(*this, colour, tile);
}

QPaintEngine* CoverWindow::paintEngine() const {
    return drawnByServer_ ? nullptr : QWidget::paintEngine();
}

void CoverWindow::paintEvent(QPaintEvent* event) {
    if (tiled_ && !drawnByServer_) {
        QPainter painter(this);
        PaintTiles(painter, tiling_, event->rect());
    }
}

void CoverWindow::closeEvent(QCloseEvent* event) {
    // An ignored close event leaves the window open.
    event->ignore();
}

void CoverWindow::mousePressEvent(QMouseEvent* event) {
    PassOnMouseEvent(*event);
}

void CoverWindow::mouseMoveEvent(QMouseEvent* event) {
    PassOnMouseEvent(*event);
}

void CoverWindow::keyPressEvent(QKeyEvent* event) {
    QCoreApplication::sendEvent(&saverWindow_, event);
}

// The position is worked out anew from the global one, as the two windows have different origins:
// with this window at x 1920 and the saver window at 0, a local x of 10 becomes 1930.
void CoverWindow::PassOnMouseEvent(const QMouseEvent& event) {
    // A disabled saver window drops the event, as it drops its own input.
    QMouseEvent passedOn(event.type(), saverWindow_.mapFromGlobal(event.globalPosition()),
                         event.globalPosition(), event.button(), event.buttons(), event.modifiers(),
                         event.pointingDevice());
    QCoreApplication::sendEvent(&saverWindow_, &passedOn);
}

}  // namespace kestsss
