// The change-password dialog's window, elements and icon as designed; its handlers are in
// change_password_dialog.cpp.
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "resources/icons.h"
#include "subdialogs/change_password_dialog.h"
#include "ui/dialog_look.h"
#include "ui/help_access.h"
#include "ui/twips_place.h"

namespace kestsss {
namespace {

// 15 twips make one pixel: 2790 / 15 = 186 and 3465 / 15 = 231.
constexpr int ClientWidthTwips = 2790;  // 186 x 231 pixels
constexpr int ClientHeightTwips = 3465;
// Left, top, width, height. The caption ends at 120 + 255 = 375, one pixel below the field's top
// at 360; the later rows repeat this overlap.
constexpr TwipsPlace OldPasswordCaptionPlace{120, 120, 2535, 255};
constexpr TwipsPlace OldPasswordFieldPlace{120, 360, 2535, 285};
constexpr TwipsPlace NewPasswordCaptionPlace{120, 720, 2535, 255};
constexpr TwipsPlace NewPasswordFieldPlace{120, 960, 2535, 285};
constexpr TwipsPlace ConfirmPasswordCaptionPlace{120, 1320, 2535, 255};
constexpr TwipsPlace ConfirmPasswordFieldPlace{120, 1560, 2535, 285};
constexpr TwipsPlace OkayButtonPlace{120, 1920, 1215, 495};
// The right edge, 1440 + 1215 = 2655, meets that of the fields, 120 + 2535.
constexpr TwipsPlace CancelButtonPlace{1440, 1920, 1215, 495};
constexpr TwipsPlace PasswordMessageLabelPlace{120, 2520, 2535, 855};

}  // namespace

// Without a Qt parent the dialog is a separate window, so `setupDialog` is held by reference and
// must outlive it. The lambdas capture `this` and read their field's pointer only when called, by
// which time it must be set.
ChangePasswordDialog::ChangePasswordDialog(QWidget& setupDialog)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      setupDialog_(setupDialog),
      oldPasswordCaption_(MakeLabel("Enter old password", OldPasswordCaptionPlace, this)),
      oldPasswordField_(new PasswordBox(this, [this] { oldPasswordField_->SelectWholeText(); })),
      newPasswordCaption_(MakeLabel("Enter new password", NewPasswordCaptionPlace, this)),
      newPasswordField_(new PasswordBox(this, [this] { newPasswordField_->SelectWholeText(); })),
      confirmPasswordCaption_(MakeLabel("Re-enter password", ConfirmPasswordCaptionPlace, this)),
      confirmPasswordField_(
          new PasswordBox(this, [this] { confirmPasswordField_->SelectWholeText(); })),
      okayButton_(MakeButton("Okay", OkayButtonPlace, this)),
      cancelButton_(MakeButton("Cancel", CancelButtonPlace, this)),
      passwordMessageLabel_(
          MakeLabel("Enter your passwords above.", PasswordMessageLabelPlace, this)) {
    // Closing deletes the object, so it has to be created with new and not touched by its opener
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Change Password"));
    setWindowIcon(QIcon(QPixmap::fromImage(ChangePasswordIcon())));
    setFixedSize(TwipsToPixels(ClientWidthTwips), TwipsToPixels(ClientHeightTwips));
    GiveDialogLook(*this);
    SetHelpContext(*this, help_context::ChangePasswordDialog);

    // The captions and buttons got their places when made; the password boxes are constructed
    // directly and get theirs here.
    oldPasswordField_->setGeometry(OldPasswordFieldPlace.Pixels());
    newPasswordField_->setGeometry(NewPasswordFieldPlace.Pixels());
    confirmPasswordField_->setGeometry(ConfirmPasswordFieldPlace.Pixels());
    // The refusal messages are longer than one line of this 169-pixel label.
    passwordMessageLabel_->setWordWrap(true);
    passwordMessageLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // A screen reader names each field by the caption above it.
    oldPasswordCaption_->setBuddy(oldPasswordField_);
    newPasswordCaption_->setBuddy(newPasswordField_);
    confirmPasswordCaption_->setBuddy(confirmPasswordField_);

    // Enter presses Okay unless another button that takes the default has the focus.
    okayButton_->setDefault(true);
    connect(okayButton_, &QPushButton::clicked, this, &ChangePasswordDialog::ChangePassword);
    connect(cancelButton_, &QPushButton::clicked, this,
            &ChangePasswordDialog::CancelChangePassword);

    // Each call puts its second widget right after its first, so the calls must follow the chain:
    // Okay, Cancel, old, new, confirmation.
    setTabOrder(okayButton_, cancelButton_);
    setTabOrder(cancelButton_, oldPasswordField_);
    setTabOrder(oldPasswordField_, newPasswordField_);
    setTabOrder(newPasswordField_, confirmPasswordField_);
    okayButton_->setFocus();

    // Comes last because it centres the window, which needs the final size, and may disable the
    // old field and its caption, which must exist by then.
    PrepareChangePassword();
}

// The password boxes are children of the dialog, so Qt deletes them with it and the raw pointers
// need no delete.
ChangePasswordDialog::~ChangePasswordDialog() = default;

}  // namespace kestsss
