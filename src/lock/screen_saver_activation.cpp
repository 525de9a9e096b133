#include "lock/screen_saver_activation.h"

#include <QTimer>

#include "lock/guard_link.h"
#include "lock/run_window.h"
#include "x11/x11_display.h"

// Xlib last: its macros (Bool, Status, None) break the Qt headers.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

namespace kestsss::platform {
namespace {

// How often the monitor's power level is looked at during a run: the server's own DPMS
// timeouts count in seconds too.
constexpr int PowerCheckMilliseconds = 1000;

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

// The power level the user's DPMS timeouts ask for after `idleMilliseconds` without input.
CARD16 WantedPowerLevel(Display* display, unsigned long idleMilliseconds) {
    CARD16 standby = 0;
    CARD16 suspend = 0;
    CARD16 off = 0;
    DPMSGetTimeouts(display, &standby, &suspend, &off);
    return static_cast<CARD16>(PowerLevelAfter(standby, suspend, off, idleMilliseconds));
}

// What the server's own timer does while the suspension has it stopped: the monitor goes
// to the level its timeouts have reached, never back up (input does that).
void StepPowerLevel() {
    Display* display = XDisplay();
    int eventBase = 0;
    int errorBase = 0;
    if (display == nullptr || DPMSQueryExtension(display, &eventBase, &errorBase) == 0 ||
        DPMSCapable(display) == 0) {
        return;
    }
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    if (DPMSInfo(display, &level, &enabled) == 0 || enabled == False) {
        return;
    }
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (info == nullptr) {
        return;
    }
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) != 0) {
        const CARD16 wanted = WantedPowerLevel(display, info->idle);
        if (wanted > level) {
            DPMSForceLevel(display, wanted);
            XFlush(display);
        }
    }
    XFree(info);
}

void StartPowerLevelSteps() {
    static QTimer* steps = nullptr;
    if (steps == nullptr) {
        steps = new QTimer;
        QObject::connect(steps, &QTimer::timeout, [] { StepPowerLevel(); });
        steps->start(PowerCheckMilliseconds);
    }
}

}  // namespace

int PowerLevelAfter(unsigned standbySeconds, unsigned suspendSeconds, unsigned offSeconds,
                    unsigned long idleMilliseconds) {
    const auto reached = [idleMilliseconds](unsigned seconds) {
        return seconds > 0 && idleMilliseconds >= static_cast<unsigned long>(seconds) * 1000;
    };
    if (reached(offSeconds)) {
        return DPMSModeOff;
    }
    if (reached(suspendSeconds)) {
        return DPMSModeSuspend;
    }
    if (reached(standbySeconds)) {
        return DPMSModeStandby;
    }
    return DPMSModeOn;
}

int SystemParametersInfo(unsigned action, unsigned parameter, void*, unsigned) {
    Display* display = XDisplay();
    if (action != SPI_SETSCREENSAVEACTIVE || display == nullptr || RunsInHostWindow()) {
        return 0;
    }
    if (parameter == 0) {
        // A guarded run's guard holds the suspension on its connection, which lasts the
        // whole run, also past the death of this process.
        if (!RunsUnderGuard()) {
            SuspendScreenSaver(display, true);
        }
        StartPowerLevelSteps();
    } else {
        SuspendScreenSaver(display, false);
    }
    return 1;
}

}  // namespace kestsss::platform
