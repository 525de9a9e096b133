#include "unlock/input_watch.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/end_run.h"
#include "lock/run_lock.h"
#include "log/activity_log.h"
#include "settings/number_settings.h"
#include "settings/settings.h"
#include "unlock/password_prompt.h"

namespace kestsss {
namespace {

// Of the values that make a run a lock, only "1" lets pointer movement ask for the password;
// any other asks for it on clicks and keys alone.
constexpr std::string_view PasswordOn = "1";

std::int16_t WholePixels(double coordinate) {
    return ToInt16(RoundHalfEven(coordinate));
}

}  // namespace

InputWatchState& InputWatch() {
    static InputWatchState state;
    return state;
}

double SensitivityThreshold(std::string_view text) {
    const NumberSetting& setting = number_setting::Sensitivity;
    const double s = LeadingNumber(text);
    if (s < setting.lowest || s > setting.highest) {
        return setting.saverFallback;
    }
    return s;
}

void ReactToInput(QWidget& saverWindow, const SaverRunElements& run, std::string_view setting) {
    if (ReadSetting(setting) == FlagOn) {
        return;
    }
    if (!RunIsLocked()) {
        EndSaverRun(run);
    }
    OpenPasswordPrompt(saverWindow, run);
}

void ReactToPointerMove(QWidget& saverWindow, const SaverRunElements& run, double x, double y) {
    if (ReadSetting(key::IgnoreMouse) == FlagOn) {
        return;
    }
    const double s = SensitivityThreshold(ReadSetting(key::Sensitivity));

    InputWatchState& watch = InputWatch();
    ++watch.PointerMoveCount;
    if (watch.PointerMoveCount > MoveCountCap) {
        watch.PointerMoveCount = MoveCountRestart;
    }

    if (watch.ReferenceX == 0 && watch.ReferenceY == 0) {
        watch.ReferenceX = WholePixels(x);
        watch.ReferenceY = WholePixels(y);
        return;
    }

    // Moved means more than S away in either direction, strictly.
    const bool moved = watch.ReferenceX < x - s || watch.ReferenceX > x + s ||
                       watch.ReferenceY < y - s || watch.ReferenceY > y + s;
    if (moved) {
        const std::string protection = ReadSetting(key::PWProtected);
        if (!IsLockValue(protection)) {
            EndSaverRun(run);
        }
        // Otherwise the reference stays, and the next event is measured against it too.
        if (protection == PasswordOn && watch.PointerMoveCount > MovesBeforePrompt) {
            OpenPasswordPrompt(saverWindow, run);
        }
    } else {
        watch.ReferenceX = 0;
        watch.ReferenceY = 0;
    }
}

void ReactToRefusedGrab(const SaverRunElements& run, bool keyboard, bool pointer) {
    // Neither named (a refusal of another kind) counts as both, as it was always told.
    const bool both = keyboard == pointer;
    const std::string held = both       ? "the keyboard or the mouse"
                             : keyboard ? "the keyboard"
                                        : "the mouse";
    if (!RunIsLocked()) {
        const std::string message = "kestsss: another program holds " + held +
                                    "; the run goes on without " + (both ? "them" : "it") + "\n";
        std::fputs(message.c_str(), stderr);
        return;
    }
    const std::string message = "kestsss: another program holds " + held +
                                ", so the screen cannot be locked; the password-protected run "
                                "ends\n";
    std::fputs(message.c_str(), stderr);
    if (LoggingOn()) {
        WriteLogLine(both       ? RefusedGrabLogMessage
                     : keyboard ? RefusedKeyboardLogMessage
                                : RefusedMouseLogMessage);
    }
    EndSaverRun(run, ScreenNotLockedExitStatus);
}

void OpenPasswordPrompt(QWidget& saverWindow, const SaverRunElements& run) {
    // The prompt deletes itself when it closes; a correct password ends the program with it
    // still open.
    auto* prompt = new PasswordPrompt(saverWindow, run);
    prompt->PreparePrompt();
    prompt->show();
    prompt->activateWindow();
}

}  // namespace kestsss
