#include "x11/cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace kestsss::platform {
namespace {
int displayCount = 0;
}

int ShowCursor(bool show) {
    const int before = displayCount;
    displayCount += show ? 1 : -1;
    // Only a QGuiApplication has a cursor; qGuiApp would cast a plain QCoreApplication.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (before >= 0 && displayCount < 0) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        } else if (before < 0 && displayCount >= 0) {
            QGuiApplication::restoreOverrideCursor();
        }
    }
    return displayCount;
}

}  // namespace kestsss::platform
