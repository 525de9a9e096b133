#include "saver/cover_window.h"

#include <QCloseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

namespace kestsss {

CoverWindow::CoverWindow(QScreen& screen, QColor colour, const Tiling* tiling)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      tiled_(tiling != nullptr) {
    setWindowTitle(QStringLiteral("Kest's Screen Saver I"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colour);
    setPalette(colours);
    if (tiled_) {
        tiling_ = *tiling;
        tiling_.windowWidth = screen.geometry().width();
        tiling_.windowHeight = screen.geometry().height();
    }
    setScreen(&screen);
    setGeometry(screen.geometry());
}

void CoverWindow::paintEvent(QPaintEvent* event) {
    if (tiled_) {
        QPainter painter(this);
        PaintTiles(painter, tiling_, event->rect());
    }
}

void CoverWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
}

}  // namespace kestsss
