// A plain window of the run's background over a screen other than the primary one, so that
// nothing of the desktop shows there while the picture moves on the primary screen.
#pragma once

#include <QWidget>

#include "saver/background.h"

class QScreen;

namespace kestsss {

class CoverWindow : public QWidget {
  public:
    CoverWindow(QScreen& screen, QColor colour, const Tiling* tiling);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    bool tiled_;
    Tiling tiling_;
};

}  // namespace kestsss
