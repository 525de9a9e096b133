// The change-password dialog's window, elements and icon as designed; its handlers are in
// change_password_dialog.cpp.
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "setup/change_password_dialog.h"
#include "ui/help_access.h"
#include "ui/twips_place.h"

namespace kestsss {
namespace {

// Places are in twips, 15 to a pixel: 2790 / 15 = 186. Every measure here is a multiple of 15, so
// none loses a fraction when turned into pixels.
constexpr int ClientWidthTwips = 2790;  // 186 x 231 pixels
constexpr int ClientHeightTwips = 3465;
// Each place gives left, top, width and height. Captions and fields end at 120 + 2535 = 2655;
// Cancel ends there too, as 1440 + 1215 = 2655, so a new width for one means changing the others.
constexpr TwipsPlace OldPasswordCaptionPlace{120, 120, 2535, 255};
constexpr TwipsPlace OldPasswordFieldPlace{120, 360, 2535, 285};
constexpr TwipsPlace NewPasswordCaptionPlace{120, 720, 2535, 255};
constexpr TwipsPlace NewPasswordFieldPlace{120, 960, 2535, 285};
constexpr TwipsPlace ConfirmPasswordCaptionPlace{120, 1320, 2535, 255};
constexpr TwipsPlace ConfirmPasswordFieldPlace{120, 1560, 2535, 285};
constexpr TwipsPlace OkayButtonPlace{120, 1920, 1215, 495};
constexpr TwipsPlace CancelButtonPlace{1440, 1920, 1215, 495};
constexpr TwipsPlace PasswordMessageLabelPlace{120, 2520, 2535, 855};

const QColor LightGrey(0xC0, 0xC0, 0xC0);

// The sixteen colours of the standard display, the only ones the icon uses, and the
// transparency of its mask.
const QList<QRgb> IconColours{
    0x00000000, 0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080,
    0xFF800080, 0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00,
    0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
};

// A yellow key over a row of asterisks, 32 x 32 in sixteen colours.
QIcon ChangePasswordIcon() {
    QImage drawing(32, 32, QImage::Format_ARGB32);
    // A new image holds undefined pixels, so it is filled before anything is drawn; what stays
    // untouched becomes the transparent part of the icon.
    drawing.fill(Qt::transparent);
    QPainter painter(&drawing);
    painter.setPen(QPen(QColor(0x80, 0x80, 0x00), 1));
    painter.setBrush(QColor(0xFF, 0xFF, 0x00));
    painter.drawEllipse(QRect(3, 4, 12, 12));
    // The 1-pixel outline adds one to the width and the height: this shaft covers x 14 to 29 and y
    // 8 to 12, so the two teeth, which start at y 12, join it without a gap.
    painter.drawRect(QRect(14, 8, 15, 4));
    painter.drawRect(QRect(22, 12, 3, 4));
    painter.drawRect(QRect(26, 12, 3, 5));
    painter.setBrush(QColor(0xC0, 0xC0, 0xC0));
    painter.drawEllipse(QRect(6, 7, 5, 5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x00, 0x00, 0x80));
    // left takes 3, 10, 17 and 24: four squares with 2-pixel gaps, the last ending at x 28.
    for (int left = 3; left < 29; left += 7) {
        painter.drawRect(QRect(left, 23, 5, 5));
    }
    painter.end();
    // Each pixel goes to its nearest table colour. The shapes are drawn without smoothing and in
    // colours of the table, so none of them shifts.
    return QIcon(QPixmap::fromImage(drawing.convertToFormat(
        QImage::Format_Indexed8, IconColours, Qt::ThresholdDither | Qt::AvoidDither)));
}

QLabel* MakeLabel(const char* text, const TwipsPlace& place, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setGeometry(place.Pixels());
    return label;
}

QPushButton* MakeButton(const char* caption, const TwipsPlace& place, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setGeometry(place.Pixels());
    return button;
}

}  // namespace

// The dialog has no Qt parent, so setup does not delete it; it keeps a reference to setup, which
// must outlive it. The lambdas look their field up through this when they are called, because the
// field's pointer is not yet set while its own box is being built.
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
    // Closing deletes the object, so it has to be created with new, and no pointer to it may be
    // used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Change Password"));
    setWindowIcon(ChangePasswordIcon());
    setFixedSize(TwipsToPixels(ClientWidthTwips), TwipsToPixels(ClientHeightTwips));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, LightGrey);
    setPalette(colours);
    setAutoFillBackground(true);
    SetHelpContext(*this, help_context::ChangePasswordDialog);

    oldPasswordField_->setGeometry(OldPasswordFieldPlace.Pixels());
    newPasswordField_->setGeometry(NewPasswordFieldPlace.Pixels());
    confirmPasswordField_->setGeometry(ConfirmPasswordFieldPlace.Pixels());
    passwordMessageLabel_->setWordWrap(true);
    passwordMessageLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    okayButton_->setDefault(true);
    connect(okayButton_, &QPushButton::clicked, this, &ChangePasswordDialog::ChangePassword);
    connect(cancelButton_, &QPushButton::clicked, this,
            &ChangePasswordDialog::CancelChangePassword);

    // Each call puts the second control right after the first, so the calls follow the chain from
    // its head: Okay, Cancel, old, new, confirm.
    setTabOrder(okayButton_, cancelButton_);
    setTabOrder(cancelButton_, oldPasswordField_);
    setTabOrder(oldPasswordField_, newPasswordField_);
    setTabOrder(newPasswordField_, confirmPasswordField_);
    okayButton_->setFocus();

    // Comes last, once the controls exist, are placed and are connected.
    PrepareChangePassword();
}

ChangePasswordDialog::~ChangePasswordDialog() = default;

}  // namespace kestsss
