#include "ui/dialog_look.h"

#include <QPalette>
#include <QWidget>

namespace kestsss {

void GiveDialogLook(QWidget& window) {
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, DialogGrey);
    window.setPalette(colours);
    window.setAutoFillBackground(true);
}

}  // namespace kestsss
