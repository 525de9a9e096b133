// The change-password dialog's handlers.
#include "subdialogs/change_password_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <optional>
#include <string>

#include "common/window_helpers.h"
#include "password/password_box.h"
#include "password/password_store.h"
#include "password/secret_text.h"
#include "settings/setting_table.h"
#include "ui/child_dialog.h"
#include "x11/window_placement.h"

namespace kestsss {
void ChangePasswordDialog::PrepareChangePassword() {
    CenterWindow(*this);
    std::string stored = ReadStoredPassword();
    if (stored.empty()) {
        // No password to know: the old field stays empty, whose stored form "" matches.
        oldPasswordField_->setEnabled(false);
        oldPasswordCaption_->setEnabled(false);
    }
    // Only whether a password exists mattered here, so the local copy is wiped at once;
    // ChangePassword checks the old one through MatchesStoredPassword.
    WipeBytes(stored);
}

void ChangePasswordDialog::ChangePassword() {
    // Checked before the old password, so two differing entries empty all three fields even if the
    // old one was right.
    if (newPasswordField_->text() != confirmPasswordField_->text()) {
        RefuseWithBeep(PasswordsDifferText);
        EmptyAllFields();
        return;
    }
    // The typed text stays in this case, so only the old password needs correcting.
    if (!MatchesStoredPassword(oldPasswordField_->text())) {
        RefuseWithBeep(OldPasswordWrongText);
        return;
    }
    const bool clearing = newPasswordField_->text().isEmpty();
    if (std::optional<std::string> encoded = EncodeTypedPassword(newPasswordField_->text())) {
        WriteStoredPassword(*encoded);
        WipeBytes(*encoded);
    }
    // Two empty new fields count as alike and mean removal: the protection setting is switched off
    // too. A non-empty password leaves that setting untouched.
    if (clearing) {
        WriteSetting(SettingsSection, setting::PWProtected.key, LockText(false), SettingsFile);
    }
    close();
}

void ChangePasswordDialog::CancelChangePassword() {
    close();
}

void ChangePasswordDialog::reject() {
    // QDialog's own reject hides the window without a close event, which would skip the wiping and
    // the return to setup in closeEvent.
    cancelButton_->click();
}

void ChangePasswordDialog::closeEvent(QCloseEvent* event) {
    EmptyAllFields();
    hide();
    ReturnToOwner(setupDialog_);
    event->accept();
}

void ChangePasswordDialog::RefuseWithBeep(const char* message) {
    platform::MessageBeep();
    passwordMessageLabel_->setText(QString::fromLatin1(message));
}

void ChangePasswordDialog::EmptyAllFields() {
    for (PasswordBox* field : {oldPasswordField_, newPasswordField_, confirmPasswordField_}) {
        QString typed = field->text();
        field->EmptyAndWipe(typed);
    }
}

}  // namespace kestsss
