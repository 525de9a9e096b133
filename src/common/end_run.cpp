#include "common/end_run.h"

#include "log/activity_log.h"
#include "platform/cursor.h"
#include "platform/music_control.h"
#include "platform/program_end.h"
#include "platform/reboot_blocker.h"
#include "platform/screen_saver_activation.h"

namespace kestsss {

void EndSaverRun(const SaverRunElements& run, int exitStatus) {
    if (LoggingOn()) {
        WriteLogLine(log_message::SaverExit);
    }
    run.musicControl.SetCommand("stop");
    run.musicControl.SetCommand("close");
    run.rebootBlocker.SetEnabled(true);
    while (platform::ShowCursor(true) < 0) {
    }
    platform::SystemParametersInfo(platform::SPI_SETSCREENSAVEACTIVE, 1, nullptr, 0);
    platform::EndProgram(exitStatus);
}

}  // namespace kestsss
