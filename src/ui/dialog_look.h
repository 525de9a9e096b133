// The look the program's dialogs share: the old desktop's light grey window colour.
#pragma once

#include <QColor>

class QWidget;

namespace kestsss {

inline const QColor DialogGrey(192, 192, 192);

// Paints `window`'s background in DialogGrey.
void GiveDialogLook(QWidget& window);

}  // namespace kestsss
