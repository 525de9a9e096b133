/*
 * Borrows the X connection from Qt, which keeps ownership.
 */
#include "platform/x11_display.h"

#include <QGuiApplication>

namespace kestsss::platform {

Display* XDisplay() {
    if (qGuiApp == nullptr) {
        // Before the application object exists there is no connection.
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->display() : nullptr;
}

}  // namespace kestsss::platform
