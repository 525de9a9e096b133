#include "saver/cover_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "saver/saver_window.h"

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
    setMouseTracking(true);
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

void CoverWindow::mousePressEvent(QMouseEvent* event) {
    PassOnMouseEvent(*event);
}

void CoverWindow::mouseMoveEvent(QMouseEvent* event) {
    PassOnMouseEvent(*event);
}

void CoverWindow::keyPressEvent(QKeyEvent* event) {
    if (QWidget* saver = OwningSaverWindow()) {
        QCoreApplication::sendEvent(saver, event);
    }
}

QWidget* CoverWindow::OwningSaverWindow() const {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* saver = dynamic_cast<SaverWindow*>(window);
        if (saver != nullptr &&
            std::any_of(saver->coverWindows_.begin(), saver->coverWindows_.end(),
                        [this](const auto& cover) { return cover.get() == this; })) {
            return saver;
        }
    }
    return nullptr;
}

void CoverWindow::PassOnMouseEvent(const QMouseEvent& event) {
    QWidget* saver = OwningSaverWindow();
    if (saver == nullptr) {
        return;
    }
    // A disabled saver window drops the event, as it drops its own input.
    QMouseEvent passedOn(event.type(), saver->mapFromGlobal(event.globalPosition()),
                         event.globalPosition(), event.button(), event.buttons(), event.modifiers(),
                         event.pointingDevice());
    QCoreApplication::sendEvent(saver, &passedOn);
}

}  // namespace kestsss
