#include "ui/three_d.h"

#include <QPainter>
#include <QWidget>
#include <array>
#include <cstdlib>
#include <cstring>

#include "ui/kit_controls.h"

namespace kestsss {
namespace {

enum class ThreeDRule { SunkenFrame, EtchedLine, Nothing };

struct KindRule {
    const char* className;
    ThreeDRule rule;
};

// A control's kind is the first of these classes met walking from its own class up to its
// bases; a control of no listed kind gets nothing. The kit's panel is a label to Qt, so it
// comes before the labels.
constexpr std::array KindRules{
    KindRule{"kestsss::LineControl", ThreeDRule::EtchedLine},
    KindRule{"kestsss::Panel3D", ThreeDRule::Nothing},
    KindRule{"kestsss::SpinButton", ThreeDRule::Nothing},
    KindRule{"QLabel", ThreeDRule::SunkenFrame},
    KindRule{"QLineEdit", ThreeDRule::SunkenFrame},
    KindRule{"QAbstractItemView", ThreeDRule::SunkenFrame},  // list, drive, directory, file
    KindRule{"QComboBox", ThreeDRule::SunkenFrame},          // the drive list
};

ThreeDRule RuleOfKind(const QWidget& control) {
    for (const QMetaObject* kind = control.metaObject(); kind != nullptr;
         kind = kind->superClass()) {
        for (const KindRule& entry : KindRules) {
            if (std::strcmp(kind->className(), entry.className) == 0) {
                return entry.rule;
            }
        }
    }
    return ThreeDRule::Nothing;
}

bool CarriesNoThreeDMarker(const QWidget& control) {
    const QString tag = control.property(TagProperty).toString();
    return tag.toUpper().contains(QLatin1String(NoThreeDMarker));
}

// A line as the desktop draws it: from `from` up to, but not including, `to`.
void DrawLineWithoutLastPoint(QPainter& painter, QPoint from, QPoint to) {
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    const int steps = std::max(std::abs(dx), std::abs(dy));
    if (steps == 0) {
        return;
    }
    // The last drawn point is one step short of `to` along the line's longer axis.
    const QPoint last(from.x() + dx * (steps - 1) / steps, from.y() + dy * (steps - 1) / steps);
    if (steps == 1) {
        painter.drawPoint(from);
    } else {
        painter.drawLine(from, last);
    }
}

bool paintInProgress = false;  // the guard flag

}  // namespace

void DrawSunkenFrame(QPainter& parentPainter, const QWidget& control, int frameWidth) {
    const QRect place = control.geometry();
    const int left = place.left();
    const int top = place.top();
    const int right = left + place.width();
    const int bottom = top + place.height();
    for (int k = 0; k < frameWidth; ++k) {
        parentPainter.setPen(QPen(ThreeDDarkGrey, 1));
        DrawLineWithoutLastPoint(parentPainter, {left - 1 - k, top - 1 - k},
                                 {right + k, top - 1 - k});
        DrawLineWithoutLastPoint(parentPainter, {left - 1 - k, top - 1 - k},
                                 {left - 1 - k, bottom + k});
        parentPainter.setPen(QPen(ThreeDWhite, 1));
        DrawLineWithoutLastPoint(parentPainter, {left - 1 - k, bottom + k},
                                 {right + k + 1, bottom + k});
        DrawLineWithoutLastPoint(parentPainter, {right + k, top - 1 - k}, {right + k, bottom + k});
    }
}

void DrawEtchedLine(QPainter& parentPainter, LineControl& line) {
    line.SetBorderColor(ThreeDDarkGrey);
    const QPoint from = line.From();
    const QPoint to = line.To();
    const bool moreHorizontal = std::abs(to.x() - from.x()) > std::abs(to.y() - from.y());
    const QPoint offset = moreHorizontal ? QPoint(0, 1) : QPoint(1, 0);
    parentPainter.setPen(QPen(ThreeDWhite, 1));
    DrawLineWithoutLastPoint(parentPainter, to + offset, from + offset);
}

void Paint3DControls(QWidget& window, int frameWidth, int /*mode*/) {
    if (paintInProgress) {
        return;
    }
    paintInProgress = true;
    // The painter is this call's own drawing state, in pixels with a one-pixel pen; it goes
    // when the call ends. The controls need not have painted first: Qt paints them over
    // their own areas after the window, and every line drawn here lies outside them.
    {
        QPainter painter(&window);
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (QObject* child : window.children()) {
            auto* control = qobject_cast<QWidget*>(child);
            if (control == nullptr || control->isWindow() || control->isHidden() ||
                CarriesNoThreeDMarker(*control)) {
                continue;
            }
            switch (RuleOfKind(*control)) {
                case ThreeDRule::SunkenFrame:
                    DrawSunkenFrame(painter, *control, frameWidth);
                    break;
                case ThreeDRule::EtchedLine:
                    DrawEtchedLine(painter, static_cast<LineControl&>(*control));
                    break;
                case ThreeDRule::Nothing:
                    break;
            }
        }
    }
    paintInProgress = false;
}

}  // namespace kestsss
