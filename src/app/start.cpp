#include "app/start.h"

#include <QCoreApplication>
#include <array>
#include <cstdio>

#include "common/end_run.h"
#include "log/activity_log.h"
#include "lock/guard_link.h"
#include "program/program_end.h"
#include "lock/run_window.h"
#include "lock/screen_saver_activation.h"
#include "x11/window_placement.h"
#include "saver/saver_window.h"
#include "lock/run_lock.h"
#include "settings/settings.h"
#include "setup/setup_dialog.h"

namespace kestsss {
namespace {

struct SwitchEntry {
    std::string_view argumentText;
    StartMode mode;
};
constexpr std::array SwitchTable{
    SwitchEntry{"/s", StartMode::Saver}, SwitchEntry{"/S", StartMode::Saver},
    SwitchEntry{"s", StartMode::Saver},  SwitchEntry{"S", StartMode::Saver},
    SwitchEntry{"-s", StartMode::Saver}, SwitchEntry{"-S", StartMode::Saver},
    SwitchEntry{"/c", StartMode::Setup}, SwitchEntry{"/C", StartMode::Setup},
    SwitchEntry{"c", StartMode::Setup},  SwitchEntry{"C", StartMode::Setup},
    SwitchEntry{"-c", StartMode::Setup}, SwitchEntry{"-C", StartMode::Setup},
    SwitchEntry{"", StartMode::Setup},
};

// "PWProtected" is read once, at the start of the run.
platform::TerminalSignals TerminalSignalsFor(bool locked) {
    return locked ? platform::TerminalSignals::Ignored : platform::TerminalSignals::End;
}

void StartSaver(bool logging) {
    // The saver window lives until the program ends. Made before anything of the desktop
    // changes, it is loaded (prepared) only once that has.
    auto* saver = new SaverWindow();
    // An idle locker or a session ending the run by a signal gets the desktop back as
    // completely as input would; a signal that comes while the run is being prepared is
    // handled as soon as the run is ready. A locked screen is not unlocked by a Ctrl+C or by
    // closing the terminal it was started from; only SIGTERM, which an idle locker sends its
    // locker, ends it.
    // A run in a host's window is no lock: the host locks the screen, and ends the run.
    const bool locked = !platform::RunsInHostWindow() && RunIsLocked();
    platform::OnTerminationSignal([run = saver->RunElements()] { EndSaverRun(run); },
                                  TerminalSignalsFor(locked));
    // The X server gone (or the host's session ended), a run that is no lock ends as after a
    // SIGTERM. A locked run's saver whose connection broke (another client killed it) ends
    // as at any fault, without telling its guard that the run ended: the guard goes on
    // holding the screen and starts a new saver, or ends itself when the server is gone.
    if (!locked) {
        platform::OnDisplayLoss([run = saver->RunElements()] { EndSaverRun(run); });
    }
    platform::TellGuardOfWindows();
    // A saver that the guard started again goes on with the run that its predecessor began.
    if (logging) {
        WriteLogLine(platform::RestartedAfterFault() ? log_message::RestartedAfterFault
                                                     : log_message::SaverStart);
    }
    platform::SystemParametersInfo(platform::SPI_SETSCREENSAVEACTIVE, 0, nullptr, 0);
    saver->PrepareSaverRun();
    if (!platform::RunsInHostWindow()) {
        platform::SetWindowPos(*saver, platform::HWND_TOPMOST, 0, 0, 0, 0,
                               platform::SWP_NOMOVE | platform::SWP_NOSIZE);
    }
    QCoreApplication::processEvents();
}

void StartSetup(bool logging) {
    if (logging) {
        WriteLogLine(log_message::SetupStart);
    }
    // The setup dialog lives until the program ends; it ends the program itself.
    auto* setup = new SetupDialog();
    setup->LoadSetupOptions();
    setup->show();
}

}  // namespace

StartMode ModeForArguments(std::string_view argumentText) {
    for (const SwitchEntry& entry : SwitchTable) {
        if (entry.argumentText == argumentText) {
            return entry.mode;
        }
    }
    return StartMode::None;
}

std::string ArgumentText(int argc, char** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            text += ' ';
        }
        text += argv[i];
    }
    return text;
}

void StartFromCommandLine(std::string_view argumentText) {
    const bool logging = LoggingOn();
    switch (ModeForArguments(argumentText)) {
        case StartMode::Saver:
            StartSaver(logging);
            break;
        case StartMode::Setup:
            StartSetup(logging);
            break;
        case StartMode::None:
            break;
    }
}

}  // namespace kestsss
