// The setup dialog's save, ready to be killed half-way: the real dialog (offscreen) opens
// on the settings in KESTSSS_WINDIR, every option is changed, and then each "save" read
// from descriptor 3 forks a child that runs SaveSetupOptions on that state. Forking spares
// each save the start of Qt, so that many saves can be killed in the time of a test.
//
// Answers on descriptor 3: "ready" once the options are changed; for each "save",
// "saving PID" from the child as its save starts, "saved" from it when the save returned
// with success, and "ended" from this process once the child and every process it started
// are gone, however they ended.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <cerrno>
#include <cstdio>
#include <string>

#include "setup/number_field.h"
#include "setup/setup_dialog.h"

namespace {

constexpr int CommandDescriptor = 3;

void Answer(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(CommandDescriptor, text.data(), text.size());
}

bool ReadCommand(std::string& command) {
    command.clear();
    char c = 0;
    while (::read(CommandDescriptor, &c, 1) == 1) {
        if (c == '\n')
            return true;
        command += c;
    }
    return false;
}

template <typename Control>
Control& Find(const kestsss::SetupDialog& dialog, const char* name) {
    return *dialog.findChild<Control*>(QLatin1String(name));
}

// Every key the save writes gets a value other than the one the dialog opened with, as far
// as the controls allow without a file dialog.
void ChangeEveryOption(kestsss::SetupDialog& dialog) {
    using kestsss::NumberField;
    for (const char* check : {"UseDefaultsCheck", "UsePasswordCheck", "MuteWavCheck",
                              "IgnoreMouseCheck", "KeepLogCheck"}) {
        Find<QCheckBox>(dialog, check).click();
    }
    Find<NumberField>(dialog, "SpeedField").SetText(QStringLiteral("17"));
    Find<NumberField>(dialog, "SensitivityField").SetText(QStringLiteral("9"));
    Find<NumberField>(dialog, "SecondPictureTimeField").SetText(QStringLiteral("42"));
    Find<QRadioButton>(dialog, "RandomOption").setChecked(true);
    Find<QRadioButton>(dialog, "CdAudioOption").setChecked(true);
}

// Waits for every child, and for the orphans of a killed child, which come to this process.
void ReapAll() {
    while (::waitpid(-1, nullptr, __WALL) > 0 || errno == EINTR) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A killed save may leave a process of its own running on; it ends here, not elsewhere.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    QApplication application(argc, argv);
    kestsss::SetupDialog dialog;
    dialog.LoadSetupOptions();
    ChangeEveryOption(dialog);
    Answer("ready");
    std::string command;
    while (ReadCommand(command)) {
        if (command != "save")
            continue;
        const pid_t child = ::fork();
        if (child == 0) {
            Answer("saving " + std::to_string(::getpid()));
            if (dialog.SaveSetupOptions().saved)
                Answer("saved");
            ::_exit(0);
        }
        ReapAll();
        Answer("ended");
    }
    return 0;
}
