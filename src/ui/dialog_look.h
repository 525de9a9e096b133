// The look every window of the program shares, the old desktop's: its light grey face, its
// dialog font, Qt's "Windows" style with plain buttons (no icons on them or in menus). Qt's
// own message boxes and file and colour dialogs take it from the application.
#pragma once

#include <QColor>

#include "ui/twips_place.h"

class QLabel;
class QPushButton;
class QWidget;

namespace kestsss {

inline const QColor DialogGrey(192, 192, 192);

// Gives the application the program's style, palette and font, once; every later call does
// nothing. GiveDialogLook calls it, so any window of the program brings it about.
void GiveProgramLook();

// Gives the program its look and paints `window`'s background in DialogGrey.
void GiveDialogLook(QWidget& window);

// A push button or a label of a dialog designed in twips, at its place in `parent`.
QPushButton* MakeButton(const char* caption, const TwipsPlace& place, QWidget* parent);
QLabel* MakeLabel(const char* text, const TwipsPlace& place, QWidget* parent);

}  // namespace kestsss
