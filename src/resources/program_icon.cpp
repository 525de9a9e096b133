/*
 * Paints one 32 x 32 icon on a transparent canvas and returns it as a palette image. The monitor
 * goes first and the face over its black screen; the finished drawing is then matched to the fixed
 * colours, and a further palette entry brings back the transparency.
 */
#include "resources/program_icon.h"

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
    // Drawn after the white lines, so the two corners where they meet, (30, 1) and (1, 24), end up
    // dark.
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
    // Without a brush the shapes are outlines only, and the black screen shows through the eyes.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Cyan);
    painter.drawArc(QRect(9, 4, 14, 8), 20 * 16, 140 * 16);
    painter.setPen(Magenta);
    painter.drawPoint(8, 12);
    painter.drawPoint(23, 12);
    painter.setPen(Green);
    // An outline reaches one pixel past the given size: 2 x 2 at (12, 9) covers 3 x 3 pixels, 12
    // to 14 across, around one black pixel.
    painter.drawRect(12, 9, 2, 2);
    painter.drawRect(18, 9, 2, 2);
    painter.setPen(Yellow);
    painter.drawArc(QRect(11, 11, 10, 7), 200 * 16, 140 * 16);
    painter.setPen(Red);
    painter.drawPoint(16, 18);
    painter.drawPoint(17, 18);
}

}  // namespace

QImage ProgramIcon() {
    QImage drawn(IconSize, IconSize, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        DrawMonitor(painter);
        DrawFace(painter);
    }
    // Kept to the 16 colours; what lies outside the monitor stays transparent.
    QImage icon = drawn.convertToFormat(QImage::Format_Indexed8,
                                        QList<QRgb>(StandardColours.begin(), StandardColours.end()),
                                        Qt::ThresholdDither | Qt::AvoidDither);
    // Room for one entry beyond the 16 opaque ones: index 16 is the transparent colour.
    icon.setColorCount(17);
    icon.setColor(16, qRgba(0, 0, 0, 0));
    for (int y = 0; y < IconSize; ++y) {
        for (int x = 0; x < IconSize; ++x) {
            if (qAlpha(drawn.pixel(x, y)) == 0) {
                // In an indexed image setPixel takes a palette index, not a colour.
                icon.setPixel(x, y, 16);
            }
        }
    }
    return icon;
}

}  // namespace kestsss
