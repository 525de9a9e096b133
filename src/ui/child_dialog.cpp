#include "ui/child_dialog.h"

#include <QWidget>

namespace kestsss {

void ShowChildDialog(QWidget& owner, QWidget& child, ChildFocus focus) {
    child.show();
    if (focus == ChildFocus::Given) {
        child.raise();
        child.activateWindow();
    }
    owner.setEnabled(false);
}

void ReturnToOwner(QWidget& owner) {
    owner.setEnabled(true);
    owner.raise();
    owner.activateWindow();
}

}  // namespace kestsss
