// The change-password dialog: sets, changes or clears the desktop's screen-saver password.
// It asks for the old password (when one is stored) and for the new one twice.
#pragma once

#include <QDialog>

#include "password/password_box.h"

class QLabel;
class QPushButton;

namespace kestsss {

inline constexpr char PasswordsDifferText[] =
    "The last two text boxes do not contain the same value!!!  Re-enter passwords and try "
    "again.";
inline constexpr char OldPasswordWrongText[] = "First password doesn't match old password!";

class ChangePasswordDialog : public QDialog {
    Q_OBJECT

  public:
    // A top-level window of its own, opened fresh from `setupDialog`, which it enables again
    // and gives the focus on every way out. It deletes itself when it closes.
    explicit ChangePasswordDialog(QWidget& setupDialog);
    ~ChangePasswordDialog() override;

    // The opening handler: centred; the old password asked for only when one is stored.
    void PrepareChangePassword();
    // Okay: the new password twice alike and the old one right, then stored.
    void ChangePassword();
    // Cancel: nothing written.
    void CancelChangePassword();

    // Elements, by their names.
    QLabel& OldPasswordCaption() { return *oldPasswordCaption_; }
    QLineEdit& OldPasswordField() { return *oldPasswordField_; }
    QLabel& NewPasswordCaption() { return *newPasswordCaption_; }
    QLineEdit& NewPasswordField() { return *newPasswordField_; }
    QLabel& ConfirmPasswordCaption() { return *confirmPasswordCaption_; }
    QLineEdit& ConfirmPasswordField() { return *confirmPasswordField_; }
    QPushButton& OkayButton() { return *okayButton_; }
    QPushButton& CancelButton() { return *cancelButton_; }
    QLabel& PasswordMessageLabel() { return *passwordMessageLabel_; }

  protected:
    // Every way out ends here: the typed text wiped, the setup dialog given back control.
    void closeEvent(QCloseEvent* event) override;
    // Esc presses Cancel.
    void reject() override;

  private:
    void RefuseWithBeep(const char* message);
    void EmptyAllFields();

    QWidget& setupDialog_;
    QLabel* oldPasswordCaption_;
    PasswordBox* oldPasswordField_;
    QLabel* newPasswordCaption_;
    PasswordBox* newPasswordField_;
    QLabel* confirmPasswordCaption_;
    PasswordBox* confirmPasswordField_;
    QPushButton* okayButton_;
    QPushButton* cancelButton_;
    QLabel* passwordMessageLabel_;
};

}  // namespace kestsss
