#include "platform/screen_saver_activation.h"

#include "platform/x11_display.h"

// Xlib last: its macros (Bool, Status, None) break the Qt headers.
#include <X11/Xlib.h>

namespace kestsss::platform {
namespace {

// The X server's own default, used when the saver was off before the run.
constexpr int DefaultTimeoutSeconds = 600;

int rememberedTimeout = 0;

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

}  // namespace

int SystemParametersInfo(unsigned action, unsigned parameter, void*, unsigned) {
    Display* display = XDisplay();
    if (action != SPI_SETSCREENSAVEACTIVE || display == nullptr) {
        return 0;
    }
    const ScreenSaverSettings settings = Current(display);
    if (parameter == 0) {
        if (settings.timeout != 0) {
            rememberedTimeout = settings.timeout;
        }
        SetTimeout(display, settings, 0);
    } else if (settings.timeout == 0) {
        SetTimeout(display, settings,
                   rememberedTimeout != 0 ? rememberedTimeout : DefaultTimeoutSeconds);
    }
    return 1;
}

}  // namespace kestsss::platform
