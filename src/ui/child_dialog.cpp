#include "ui/child_dialog.h"

#include <QWidget>

namespace kestsss {

void ShowChildDialog(QWidget& owner, QWidget& child, ChildFocus focus) {
    child.show();
    // Over the owner also when it is not given the focus: a child hidden once comes back at
    // its old place in the stacking order, below the owner that was raised meanwhile.
    child.raise();
    if (focus == ChildFocus::Given) {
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
