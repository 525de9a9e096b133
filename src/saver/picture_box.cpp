#include "saver/picture_box.h"

#include <QPaintEvent>
#include <QPainter>

namespace kestsss {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    // The box paints every pixel itself: its background colour first (where a picture is
    // transparent), then the picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::black);
    setPalette(colours);
}

void PictureBox::SetPicture(const QPixmap& picture) {
    picture_ = picture;
    if (!picture_.isNull()) {
        resize(picture_.size());
    }
    update();
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    if (!picture_.isNull()) {
        painter.drawPixmap(0, 0, picture_);
    }
}

}  // namespace kestsss
