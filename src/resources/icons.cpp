/*
 * Paints two small icons with QPainter and returns them as palette images. Each public function
 * starts from a transparent canvas and lets the shape functions paint over one another in order. A
 * shared last step then maps the result to the fixed colours and restores the transparency that
 * this mapping loses. The painters live in inner blocks, so that each has finished before its
 * image is read.
 */
#include "resources/icons.h"

#include <QPainter>
#include <array>

namespace kestsss {
namespace {

constexpr int IconSize = 32;

// The desktop's 16 standard colours, in its order.
constexpr std::array<QRgb, 16> StandardColours{
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

const QColor Grey(0xC0, 0xC0, 0xC0);
const QColor DarkGrey(0x80, 0x80, 0x80);
const QColor Cyan(0x00, 0xFF, 0xFF);
const QColor Green(0x00, 0xFF, 0x00);
const QColor Yellow(0xFF, 0xFF, 0x00);
const QColor Magenta(0xFF, 0x00, 0xFF);
const QColor Red(0xFF, 0x00, 0x00);

// A monitor: a grey bezel with a black screen and a foot.
void DrawMonitor(QPainter& painter) {
    painter.fillRect(1, 1, 30, 24, Grey);
    painter.setPen(Qt::white);
    painter.drawLine(1, 1, 30, 1);
    painter.drawLine(1, 1, 1, 24);
    painter.setPen(DarkGrey);
    painter.drawLine(1, 24, 30, 24);
    painter.drawLine(30, 1, 30, 24);
    painter.fillRect(4, 3, 24, 19, Qt::black);
    painter.fillRect(12, 25, 8, 3, DarkGrey);
    painter.fillRect(7, 28, 18, 3, Grey);
    painter.setPen(DarkGrey);
    painter.drawLine(7, 30, 24, 30);
}

// The face in single-pixel neon strokes, as the saver shows it.
void DrawFace(QPainter& painter) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Cyan);
    // Arc angles count in sixteenths of a degree, anticlockwise from three o'clock: 20 to 160
    // degrees is the top of the ellipse, and the mouth's 200 to 340 below is the bottom.
    painter.drawArc(QRect(9, 4, 14, 8), 20 * 16, 140 * 16);
    painter.setPen(Magenta);
    painter.drawPoint(8, 12);
    painter.drawPoint(23, 12);
    painter.setPen(Green);
    painter.drawRect(12, 9, 2, 2);
    painter.drawRect(18, 9, 2, 2);
    painter.setPen(Yellow);
    painter.drawArc(QRect(11, 11, 10, 7), 200 * 16, 140 * 16);
    painter.setPen(Red);
    painter.drawPoint(16, 18);
    painter.drawPoint(17, 18);
}

// A yellow key with a grey hole.
void DrawKey(QPainter& painter) {
    painter.setPen(QPen(QColor(0x80, 0x80, 0x00), 1));
    painter.setBrush(Yellow);
    painter.drawEllipse(QRect(3, 4, 12, 12));
    painter.drawRect(QRect(14, 8, 15, 4));
    // The teeth start at y 12, which is also the shaft's lower outline (8 + 4), so they hang from
    // it without a gap.
    painter.drawRect(QRect(22, 12, 3, 4));
    painter.drawRect(QRect(26, 12, 3, 5));
    painter.setBrush(Grey);
    painter.drawEllipse(QRect(6, 7, 5, 5));
}

// A row of dark blue squares: the stars a password field shows.
void DrawAsterisks(QPainter& painter) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x00, 0x00, 0x80));
    // Four squares, at x 3, 10, 17 and 24; the last one ends at 28, within the icon.
    for (int left = 3; left < 29; left += 7) {
        painter.drawRect(QRect(left, 23, 5, 5));
    }
}

// `drawn` in the 16 standard colours; what it leaves transparent stays transparent.
QImage InSixteenColours(const QImage& drawn) {
    // The table holds opaque colours only, so transparent pixels come out as one of them too.
    // Without dithering, a colour that is in the table stays exact.
    QImage icon = drawn.convertToFormat(QImage::Format_Indexed8,
                                        QList<QRgb>(StandardColours.begin(), StandardColours.end()),
                                        Qt::ThresholdDither | Qt::AvoidDither);
    icon.setColorCount(17);
    // Entry 16 comes after the standard colours 0 to 15. It has to exist before setPixel below may
    // use its index.
    icon.setColor(16, qRgba(0, 0, 0, 0));
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            // The alpha is read from `drawn`, as `icon` no longer has it.
            if (qAlpha(drawn.pixel(x, y)) == 0) {
                icon.setPixel(x, y, 16);
            }
        }
    }
    return icon;
}

QImage EmptyIcon() {
    QImage drawn(IconSize, IconSize, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    return drawn;
}

}  // namespace

QImage ProgramIcon() {
    QImage drawn = EmptyIcon();
    {
        QPainter painter(&drawn);
        DrawMonitor(painter);
        DrawFace(painter);
    }
    return InSixteenColours(drawn);
}

QImage ChangePasswordIcon() {
    QImage drawn = EmptyIcon();
    {
        QPainter painter(&drawn);
        DrawKey(painter);
        DrawAsterisks(painter);
    }
    return InSixteenColours(drawn);
}

}  // namespace kestsss
