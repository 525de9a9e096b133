#include "platform/screen_saver_activation.h"

#include "platform/guard_link.h"
#include "platform/x11_display.h"

// Xlib last: its macros (Bool, Status, None) break the Qt headers.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace kestsss::platform {
namespace {

// The X server's own default, used when the saver was off before the run.
constexpr int DefaultTimeoutSeconds = 600;

struct ScreenSaverSettings {
    int timeout = 0;
    int interval = 0;
    int preferBlanking = 0;
    int allowExposures = 0;
};

ScreenSaverSettings Current(Display* display) {
    ScreenSaverSettings s;
    XGetScreenSaver(display, &s.timeout, &s.interval, &s.preferBlanking, &s.allowExposures);
    return s;
}

void SetTimeout(Display* display, const ScreenSaverSettings& s, int timeout) {
    XSetScreenSaver(display, timeout, s.interval, s.preferBlanking, s.allowExposures);
    XSync(display, False);
}

// The suspension belongs to this connection: the server lifts it when the connection closes,
// however the program ends, and the desktop's own timeout is never touched.
void SuspendScreenSaver(Display* display, bool suspend) {
    int eventBase = 0;
    int errorBase = 0;
    if (XScreenSaverQueryExtension(display, &eventBase, &errorBase) == 0) {
        return;
    }
    XScreenSaverSuspend(display, suspend ? True : False);
    XSync(display, False);
}

}  // namespace

int SystemParametersInfo(unsigned action, unsigned parameter, void*, unsigned) {
    Display* display = XDisplay();
    if (action != SPI_SETSCREENSAVEACTIVE || display == nullptr) {
        return 0;
    }
    if (parameter == 0) {
        // A guarded run's guard holds the suspension on its connection, which lasts the
        // whole run, also past the death of this process.
        if (!RunsUnderGuard()) {
            SuspendScreenSaver(display, true);
        }
    } else {
        SuspendScreenSaver(display, false);
        RestoreScreenSaverActivation(display);
    }
    return 1;
}

void RestoreScreenSaverActivation(Display* display) {
    const ScreenSaverSettings settings = Current(display);
    if (settings.timeout == 0) {
        SetTimeout(display, settings, DefaultTimeoutSeconds);
    }
}

}  // namespace kestsss::platform
