// A plain window of the run's background over an area of the screen outside the saver window
// (another monitor, or the whole root window below everything of the run), so that nothing
// of the desktop shows there while the picture moves on the primary screen. Its input counts
// as input on the saver window that it belongs to.
#pragma once

#include <QWidget>

#include "saver/background.h"

class QKeyEvent;
class QMouseEvent;
class QScreen;

namespace kestsss {

class CoverWindow : public QWidget {
  public:
    // Input on the cover is sent on to `saverWindow`. `screen`, when given, is a screen of
    // another X screen of the display, on whose root window the cover is made.
    CoverWindow(const QRect& area, QColor colour, const Tiling* tiling, QWidget& saverWindow,
                QScreen* screen = nullptr);

    // Null while the X server draws the background: Qt then keeps no image of the window.
    QPaintEngine* paintEngine() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The background as the X server draws it, when it can; Qt's painting otherwise.
    void LetServerDraw(QColor colour);
    // Sends the event to the saver window, positions taken there from the same screen point.
    void PassOnMouseEvent(const QMouseEvent& event);

    QWidget& saverWindow_;
    bool tiled_;
    bool drawnByServer_ = false;
    Tiling tiling_;
};

}  // namespace kestsss
