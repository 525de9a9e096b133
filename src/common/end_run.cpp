#include "common/end_run.h"

#include "log/activity_log.h"
#include "platform/cursor.h"
#include "platform/music_control.h"
#include "platform/program_end.h"
#include "platform/reboot_blocker.h"
#include "platform/screen_saver_activation.h"

namespace kestsss {
namespace {
platform::MusicControl* runMusic = nullptr;
platform::RebootBlocker* runRebootBlocker = nullptr;
}  // namespace

void SetSaverRunElements(platform::MusicControl* music, platform::RebootBlocker* rebootBlocker) {
    runMusic = music;
    runRebootBlocker = rebootBlocker;
}

void EndSaverRun() {
    if (LoggingOn()) {
        WriteLogLine(log_message::SaverExit);
    }
    if (runMusic != nullptr) {
        runMusic->SetCommand("stop");
        runMusic->SetCommand("close");
    }
    if (runRebootBlocker != nullptr) {
        runRebootBlocker->SetEnabled(true);
    }
    while (platform::ShowCursor(true) < 0) {
    }
    platform::SystemParametersInfo(platform::SPI_SETSCREENSAVEACTIVE, 1, nullptr, 0);
    platform::EndProgram();
}

}  // namespace kestsss
