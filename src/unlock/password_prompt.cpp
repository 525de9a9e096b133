// The password prompt's handlers.
#include "unlock/password_prompt.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <optional>
#include <string>

#include "common/end_run.h"
#include "common/window_helpers.h"
#include "log/activity_log.h"
#include "password/password_store.h"
#include "password/secret_text.h"
#include "x11/cursor.h"
#include "lock/system_modal.h"
#include "lock/window_guard.h"
#include "x11/window_placement.h"
#include "unlock/input_watch.h"

namespace kestsss {
namespace {

void HidePointer() {
    while (platform::ShowCursor(false) >= 0) {
    }
}

// The refusal delay of the next wrong password; it lives for the run, so that opening a
// fresh prompt does not start it again from the first.
int& NextRefusalDelay() {
    static int delay = FirstRefusalDelayMilliseconds;
    return delay;
}

bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        default:
            return false;
    }
}

}  // namespace

void PasswordPrompt::PreparePrompt() {
    CenterWindow(*this);
    platform::KeepOnTop(*this, platform::GuardLayer::Prompt);
    platform::SetWindowPos(*this, platform::HWND_TOPMOST, 0, 0, 0, 0,
                           platform::SWP_SHOWWINDOW | platform::SWP_NOACTIVATE);
    while (platform::ShowCursor(true) <= 0) {
    }
    // The animation goes on behind the prompt; only the saver window's input stops.
    saverWindow_.setEnabled(false);
    platform::SetSysModalWindow(this);
    promptTimer_.start();
}

void PasswordPrompt::SelectWholePassword() {
    passwordField_->SelectWholeText();
}

void PasswordPrompt::CheckPassword() {
    QString typed = passwordField_->text();
    const bool correct = MatchesStoredPassword(typed);

    if (!correct) {
        platform::MessageBeep();
        setWindowTitle(QString::fromLatin1(InvalidPasswordCaption));
        if (LoggingOn()) {
            WriteLogLine(log_message::InvalidPassword);
        }
        // The focus stays where it was, and the time limit runs on from the opening.
        EmptyPasswordField(typed);
        refusalDelay_.start(NextRefusalDelay());
        NextRefusalDelay() = std::min(NextRefusalDelay() * 2, LongestRefusalDelayMilliseconds);
        return;
    }
    EmptyPasswordField(typed);
    EndSaverRun(run_);
}

void PasswordPrompt::CancelPrompt() {
    EnableSaverWindowAgain();
    HidePointer();
    ResetPointerMoveCount();
    ClosePrompt();
    ResetReferencePoint();
}

void PasswordPrompt::PromptTimedOut() {
    // The saver window is disabled exactly while a prompt is open.
    if (saverWindow_.isEnabled()) {
        return;
    }
    EnableSaverWindowAgain();
    HidePointer();
    ResetPointerMoveCount();
    ClosePrompt();
    if (LoggingOn()) {
        WriteLogLine(log_message::PasswordTimeout);
    }
    ResetReferencePoint();
}

void PasswordPrompt::reject() {
    cancelButton_->click();
}

bool PasswordPrompt::eventFilter(QObject* watched, QEvent* event) {
    if (refusalDelay_.isActive() && IsInput(event->type())) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PasswordPrompt::closeEvent(QCloseEvent* event) {
    // A close that the prompt did not start itself (the window manager's close command)
    // would leave the saver window disabled with no way to end the run: it counts as
    // Cancel, and this close is the one that Cancel makes.
    if (!closing_) {
        closing_ = true;
        CancelPrompt();
    }
    event->accept();
}

void PasswordPrompt::EnableSaverWindowAgain() {
    saverWindow_.setEnabled(true);
}

void PasswordPrompt::ResetPointerMoveCount() {
    InputWatch().PointerMoveCount = 0;
}

void PasswordPrompt::ResetReferencePoint() {
    InputWatch().ReferenceX = 0;
    InputWatch().ReferenceY = 0;
}

void PasswordPrompt::ClosePrompt() {
    promptTimer_.stop();
    // What was typed so far goes with the prompt, without a copy left in freed memory.
    QString typed = passwordField_->text();
    EmptyPasswordField(typed);
    if (!closing_) {
        closing_ = true;
        close();
    }
}

void PasswordPrompt::EmptyPasswordField(QString& taken) {
    passwordField_->EmptyAndWipe(taken);
}

}  // namespace kestsss
