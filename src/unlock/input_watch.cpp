#include "unlock/input_watch.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/end_run.h"
#include "lock/run_lock.h"
#include "log/activity_log.h"
#include "settings/setting_table.h"
#include "unlock/password_prompt.h"

namespace kestsss {
namespace {

std::int16_t WholePixels(double coordinate) {
    return ToInt16(RoundHalfEven(coordinate));
}

}  // namespace

InputWatchState& InputWatch() {
    static InputWatchState state;
    return state;
}

void ReactToInput(QWidget& saverWindow, const SaverRunElements& run, const SettingRow& ignoreFlag) {
    if (IsFlagOn(ReadSetting(ignoreFlag))) {
        return;
    }
    if (!RunIsLocked()) {
        EndSaverRun(run);
    }
    OpenPasswordPrompt(saverWindow, run);
}

void ReactToPointerMove(QWidget& saverWindow, const SaverRunElements& run, double x, double y) {
    if (IsFlagOn(ReadSetting(setting::IgnoreMouse))) {
        return;
    }
    // The movement threshold S.
    const double s =
        NumberOr(setting::Sensitivity, ReadSetting(setting::Sensitivity), Reader::Saver);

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
        const std::string protection = ReadSetting(setting::PWProtected);
        if (!IsLockValue(protection)) {
            EndSaverRun(run);
        }
        // Otherwise the reference stays, and the next event is measured against it too. Of
        // the values that make a run a lock, only the one the setup dialog writes ("1") lets
        // pointer movement ask for the password; any other asks for it on clicks and keys
        // alone.
        if (protection == setting::PWProtected.on && watch.PointerMoveCount > MovesBeforePrompt) {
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
