// The sunken, three-dimensional look of a dialog's plain controls: thin lines drawn on the
// dialog's own surface around its labels and text boxes, and etched separator lines, drawn
// again on every paint of the dialog.
#pragma once

#include <QColor>

class QPainter;
class QWidget;

namespace kestsss {

class LineControl;

inline constexpr QColor ThreeDDarkGrey{128, 128, 128};
inline constexpr QColor ThreeDWhite{255, 255, 255};

// The name of a control's free text tag (a dynamic property holding a QString). A control
// whose tag, in upper case, contains NoThreeDMarker stays flat.
inline constexpr char TagProperty[] = "tag";
inline constexpr char NoThreeDMarker[] = "NO 3D";

// Draws every direct child control of `window` by the rule of its kind, from its paint
// handler: a sunken frame `frameWidth` pixels wide around labels, text boxes and lists,
// the etched look for line controls, nothing for the other kinds. `mode` is 0, the only
// rule set there is. A call made while one is running returns at once.
void Paint3DControls(QWidget& window, int frameWidth, int mode);

// Draws one control's sunken frame on its parent, through `parentPainter`: dark grey above
// and to the left, white below and to the right, each ring one pixel further out.
void DrawSunkenFrame(QPainter& parentPainter, const QWidget& control, int frameWidth);

// Gives a line control its etched look: dark grey itself, with a white companion line on its
// parent one pixel below it (a mostly horizontal line) or to its right.
void DrawEtchedLine(QPainter& parentPainter, LineControl& line);

}  // namespace kestsss
