/*
 * Gives back what a saver run took from the desktop, step by step, before the process ends.
 */
#include "common/end_run.h"

#include "log/activity_log.h"
#include "x11/cursor.h"
#include "music/music_control.h"
#include "program/program_end.h"
#include "lock/reboot_blocker.h"
#include "lock/screen_saver_activation.h"

namespace kestsss {

void EndSaverRun(const SaverRunElements& run, int exitStatus) {
    if (LoggingOn()) {
        WriteLogLine(log_message::SaverExit);
    }
    run.musicControl.SetCommand("stop");
    run.musicControl.SetCommand("close");
    run.rebootBlocker.SetEnabled(true);
    // One call may not be enough: results of -2, -1 and 0 take three, and the loop stops at 0.
    while (platform::ShowCursor(true) < 0) {
    }
    platform::SystemParametersInfo(platform::SPI_SETSCREENSAVEACTIVE, 1, nullptr, 0);
    // Stays last, since no step after it would run.
    platform::EndProgram(exitStatus);
}

}  // namespace kestsss
