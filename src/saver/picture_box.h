// A picture box: a borderless child window that shows one picture and takes the picture's
// size whenever a picture is put into it.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace kestsss {

class PictureBox : public QWidget {
  public:
    explicit PictureBox(QWidget* parent);

    const QPixmap& Picture() const { return picture_; }
    // Puts the picture in and sizes the box to it. A null picture empties the box, which
    // then keeps its size and shows its background colour.
    void SetPicture(const QPixmap& picture);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap picture_;
};

}  // namespace kestsss
