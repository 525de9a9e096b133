#include "platform/screen_saver_activation.h"

#include <atomic>

#include "platform/x11_display.h"

// Xlib last: its macros (Bool, Status, None) break the Qt headers.
#include <X11/Xlib.h>

namespace kestsss::platform {
namespace {

// The X server's own default, used when the saver was off before the run.
constexpr int DefaultTimeoutSeconds = 600;

// Also read by the signal thread when it ends the program.
std::atomic<int> rememberedTimeout{0};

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
    if (parameter == 0) {
        const ScreenSaverSettings settings = Current(display);
        if (settings.timeout != 0) {
            rememberedTimeout = settings.timeout;
        }
        SetTimeout(display, settings, 0);
    } else {
        RestoreScreenSaverActivation(display);
    }
    return 1;
}

void RestoreScreenSaverActivation(Display* display) {
    const ScreenSaverSettings settings = Current(display);
    if (settings.timeout == 0) {
        const int remembered = rememberedTimeout;
        SetTimeout(display, settings, remembered != 0 ? remembered : DefaultTimeoutSeconds);
    }
}

}  // namespace kestsss::platform
