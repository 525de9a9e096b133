#include "resources/builtin_pictures.h"

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace kestsss {
namespace {

constexpr int kWidth = 100;
constexpr int kHeight = 125;

const QColor kHairColour{0, 255, 255};
const QColor kBrowColour{255, 0, 0};
const QColor kEyeColour{0, 255, 0};
const QColor kEarColour{255, 0, 255};
const QColor kMouthColour{255, 255, 0};
const QColor kTongueColour{255, 0, 0};

void UsePen(QPainter& painter, const QColor& colour) {
    painter.setPen(QPen(colour, 1));
    painter.setBrush(Qt::NoBrush);
}

void DrawCurve(QPainter& painter, QPointF from, QPointF bend, QPointF to) {
    QPainterPath path(from);
    path.quadTo(bend, to);
    painter.drawPath(path);
}

// A mop of curls over the crown: rings set along an arch from ear to ear, each left open
// on the side facing the head.
void DrawHair(QPainter& painter) {
    UsePen(painter, kHairColour);
    constexpr int kCurls = 9;
    const QPointF crown(50, 40);
    for (int i = 0; i < kCurls; ++i) {
        const qreal angle = 165.0 - 150.0 * i / (kCurls - 1);  // degrees, 0 pointing right
        const QPointF direction = QLineF::fromPolar(1, angle).p2();
        const QPointF place(crown.x() + direction.x() * 36, crown.y() + direction.y() * 30);
        const QRectF ring(place - QPointF(7, 7), QSizeF(14, 14));
        painter.drawArc(ring, static_cast<int>((angle - 110) * 16), 220 * 16);
    }
}

// Round ears with an inner curl, standing out at the sides of the head.
void DrawEars(QPainter& painter) {
    UsePen(painter, kEarColour);
    painter.drawArc(QRect(6, 46, 16, 26), 90 * 16, 180 * 16);
    painter.drawArc(QRect(78, 46, 16, 26), -90 * 16, 180 * 16);
    DrawCurve(painter, {16, 52}, {9, 58}, {15, 66});
    DrawCurve(painter, {84, 52}, {91, 58}, {85, 66});
}

void DrawEyes(QPainter& painter) {
    UsePen(painter, kEyeColour);
    for (int centreX : {36, 64}) {
        painter.drawEllipse(QPoint(centreX, 54), 9, 9);
        painter.setBrush(kEyeColour);
        painter.drawEllipse(QPoint(centreX + 1, 55), 2, 2);
        painter.setBrush(Qt::NoBrush);
    }
}

void DrawNose(QPainter& painter) {
    UsePen(painter, kEyeColour);
    painter.drawEllipse(QPoint(50, 71), 5, 5);
}

// Raised arches over the eyes.
void DrawHappyBrows(QPainter& painter) {
    UsePen(painter, kBrowColour);
    DrawCurve(painter, {25, 42}, {35, 34}, {46, 40});
    DrawCurve(painter, {54, 40}, {65, 34}, {75, 42});
}

// Drawn down and together over the nose.
void DrawFrowningBrows(QPainter& painter) {
    UsePen(painter, kBrowColour);
    DrawCurve(painter, {25, 38}, {36, 38}, {46, 45});
    DrawCurve(painter, {54, 45}, {64, 38}, {75, 38});
}

// A wide open grin from cheek to cheek, the tongue lolling in its lower half.
void DrawGrin(QPainter& painter) {
    UsePen(painter, kMouthColour);
    QPainterPath grin(QPointF(20, 83));
    grin.quadTo(QPointF(50, 91), QPointF(80, 83));
    grin.quadTo(QPointF(74, 115), QPointF(50, 116));
    grin.quadTo(QPointF(26, 115), QPointF(20, 83));
    painter.drawPath(grin);
    // the dimples at the corners
    DrawCurve(painter, {17, 80}, {18, 83}, {21, 86});
    DrawCurve(painter, {83, 80}, {82, 83}, {79, 86});

    UsePen(painter, kTongueColour);
    QPainterPath tongue(QPointF(37, 111));
    tongue.quadTo(QPointF(37, 97), QPointF(50, 98));
    tongue.quadTo(QPointF(63, 97), QPointF(63, 111));
    painter.drawPath(tongue);
    painter.drawLine(QPointF(50, 101), QPointF(50, 108));
}

// A small mouth, open with the corners pulled down, as if saying "ow".
void DrawPainedMouth(QPainter& painter) {
    UsePen(painter, kMouthColour);
    QPainterPath mouth(QPointF(38, 104));
    mouth.cubicTo(QPointF(40, 94), QPointF(46, 90), QPointF(50, 90));
    mouth.cubicTo(QPointF(54, 90), QPointF(60, 94), QPointF(62, 104));
    mouth.cubicTo(QPointF(56, 100), QPointF(44, 100), QPointF(38, 104));
    painter.drawPath(mouth);
}

// Bright single-pixel lines on black need no smoothing, and without it the few colours stay
// exact for the 256-colour palette.
template <typename DrawFeatures>
QImage DrawFace(DrawFeatures drawFeatures) {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        DrawHair(painter);
        DrawEars(painter);
        DrawEyes(painter);
        DrawNose(painter);
        drawFeatures(painter);
    }
    return image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

}  // namespace

QImage BuiltinMovingPicture() {
    return DrawFace([](QPainter& painter) {
        DrawHappyBrows(painter);
        DrawGrin(painter);
    });
}

QImage BuiltinSecondPicture() {
    return DrawFace([](QPainter& painter) {
        DrawFrowningBrows(painter);
        DrawPainedMouth(painter);
    });
}

}  // namespace kestsss
