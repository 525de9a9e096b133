/*
 * Implements three small widgets: a pair of spin arrows, a sunken caption panel and a line. The
 * spin button keeps the pressed arrow in one field, which the repeat timer reads to choose the
 * signal and painting reads to choose the sunken half. The line keeps its end points in its
 * parent's coordinates and shifts them into its own when it paints.
 */
#include "ui/kit_controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace kestsss {
namespace {
// The old kit's repeat: a pause after the first spin, then a steady rate while held.
constexpr int FirstRepeatMilliseconds = 400;
constexpr int RepeatMilliseconds = 80;
}  // namespace

SpinButton::SpinButton(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    // The first timeout shortens the interval, so an arrow held from 0 ms spins at about 0, 400,
    // 480 and 560 ms.
    connect(&repeat_, &QTimer::timeout, this, [this] {
        repeat_.setInterval(RepeatMilliseconds);
        Spin();
    });
}

SpinButton::Arrow SpinButton::ArrowAt(QPoint position) const {
    if (!rect().contains(position)) {
        return Arrow::None;
    }
    // At a height of 21, rows 0 to 9 are Up and rows 10 to 20 Down, so the middle row counts as
    // Down.
    return position.y() < height() / 2 ? Arrow::Up : Arrow::Down;
}

void SpinButton::Spin() {
    if (held_ == Arrow::Up) {
        emit SpinUp();
    } else if (held_ == Arrow::Down) {
        emit SpinDown();
    }
}

void SpinButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // The arrow is fixed at the press; moving the pointer while holding doesn't change it.
    held_ = ArrowAt(event->position().toPoint());
    update();
    repeat_.start(FirstRepeatMilliseconds);
    Spin();
}

void SpinButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    repeat_.stop();
    held_ = Arrow::None;
    update();
}

// Both arrows get halves of one height; an odd pixel row between them is the line where
// their bevels meet.
void SpinButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int half = height() / 2;
    // At a height of 21 the halves cover rows 0 to 9 and 11 to 20, leaving row 10 for the line.
    const QRect halves[] = {QRect(0, 0, width(), half), QRect(0, height() - half, width(), half)};
    if (height() % 2 != 0) {
        painter.fillRect(0, half, width(), 1, palette().color(QPalette::Shadow));
    }
    const QStyle::PrimitiveElement arrows[] = {QStyle::PE_IndicatorArrowUp,
                                               QStyle::PE_IndicatorArrowDown};
    const Arrow kinds[] = {Arrow::Up, Arrow::Down};
    for (int i = 0; i < 2; ++i) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = halves[i];
        button.state |= held_ == kinds[i] ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = halves[i].adjusted(3, 2, -3, -2);
        style()->drawPrimitive(arrows[i], &arrow, &painter, this);
    }
}

Panel3D::Panel3D(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAlignment(Qt::AlignCenter);
}

LineControl::LineControl(QPoint from, QPoint to, QWidget* parent)
    : QWidget(parent), from_(from), to_(to) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // QRect counts both corners, so a level line from (5, 10) to (50, 10) gets 46 by 1 pixels.
    setGeometry(QRect(from, to).normalized());
}

void LineControl::SetBorderColor(const QColor& colour) {
    // DrawEtchedLine sets the colour during painting; without this check each pass would request
    // another repaint.
    if (colour != borderColor_) {
        borderColor_ = colour;
        update();
    }
}

void LineControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(borderColor_, 1));
    painter.drawLine(from_ - pos(), to_ - pos());
}

}  // namespace kestsss
