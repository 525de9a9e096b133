// The setup dialog's ways out and its Save Options item: each way out ends the program at
// once, or returns with the dialog still open; a save the settings file refuses is reported
// and keeps the dialog open.
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <cstring>

#include "log/activity_log.h"
#include "profile/profile.h"
#include "program/program_end.h"
#include "settings/settings.h"
#include "setup/number_field.h"
#include "setup/setup_dialog.h"
#include "setup/setup_texts.h"
#include "ui/help_access.h"

namespace kestsss {
namespace {

QString Text(const char* text) {
    return QString::fromLatin1(text);
}

}  // namespace

void SetupDialog::SaveOptionsItemClick() {
    // Options that could not be saved still count as changed, so that leaving asks.
    if (SaveOrReport()) {
        optionsChanged_ = false;
    }
}

void SetupDialog::OkayButtonClick() {
    // Whether to log is the stored setting's, as it was before this save.
    const bool logging = LoggingOn();
    CloseHelp();
    if (!SaveOrReport()) {
        return;
    }
    if (logging) {
        WriteLogLine(log_message::SetupExit);
    }
    EndSetup();
}

void SetupDialog::ConfirmSetupExit(SetupExitWay way) {
    if (way != SetupExitWay::ExitItem) {
        CloseHelp();
    }
    const double speed = speedField_->Number();
    if (speed < speedField_->Lower() || speed > speedField_->Upper()) {
        QMessageBox(QMessageBox::Warning, Text(setup_text::OutOfRangeTitle),
                    Text(setup_text::OutOfRangeText), QMessageBox::Ok, this)
            .exec();
        return;
    }
    if (optionsChanged_) {
        QMessageBox question(QMessageBox::Question, Text(setup_text::SaveQuestionTitle),
                             Text(setup_text::SaveQuestionText),
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
        switch (question.exec()) {
            case QMessageBox::Yes:
                if (!SaveOrReport()) {
                    return;
                }
                break;
            case QMessageBox::No:
                EndSetup();
            default:
                return;
        }
    }
    if (way != SetupExitWay::ExitItem && LoggingOn()) {
        WriteLogLine(log_message::SetupExit);
    }
    EndSetup();
}

bool SetupDialog::SaveOrReport() {
    const SaveOutcome outcome = SaveSetupOptions();
    if (outcome.saved) {
        return true;
    }
    const QString reason = outcome.error != 0 ? QString::fromLocal8Bit(std::strerror(outcome.error))
                                              : QStringLiteral("the file refused the value");
    const QString file = QString::fromStdString(platform::ProfilePath(SettingsFile));
    QMessageBox(QMessageBox::Warning, Text(setup_text::NotSavedTitle),
                Text(setup_text::NotSavedText).arg(file, reason), QMessageBox::Ok, this)
        .exec();
    return false;
}

void SetupDialog::EndSetup() {
    platform::EndProgram();
}

void SetupDialog::closeEvent(QCloseEvent* event) {
    // Refused unless the way out ends the program, which it does at once.
    event->ignore();
    ConfirmSetupExit(SetupExitWay::CloseCommand);
}

void SetupDialog::reject() {
    cancelButton_->click();
}

}  // namespace kestsss
