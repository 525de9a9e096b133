// The password prompt's window and elements as designed; its handlers are in
// password_prompt.cpp.
#include <QLabel>
#include <QPushButton>

#include "lock/window_guard.h"
#include "ui/dialog_look.h"
#include "ui/twips_place.h"
#include "unlock/password_prompt.h"

namespace kestsss {
namespace {

constexpr int InnerWidthTwips = 6270;  // 418 x 47 pixels
constexpr int InnerHeightTwips = 705;
constexpr TwipsPlace CancelButtonPlace{4800, 120, 1335, 495};
constexpr TwipsPlace OkayButtonPlace{3240, 120, 1335, 495};
constexpr TwipsPlace PasswordFieldPlace{120, 360, 2895, 285};
constexpr TwipsPlace EnterPasswordCaptionPlace{120, 120, 2895, 255};

// No window manager draws a title bar over the prompt: it draws its own, in the old
// desktop's colours of an active caption.
constexpr int CaptionBarHeight = 18;
const QColor CaptionBlue(0x00, 0x00, 0x80);

QLabel* MakeCaptionBar(QWidget* parent) {
    auto* bar = new QLabel(parent);
    bar->setGeometry(0, 0, TwipsToPixels(InnerWidthTwips), CaptionBarHeight);
    bar->setAlignment(Qt::AlignCenter);
    bar->setAutoFillBackground(true);
    QPalette colours = bar->palette();
    colours.setColor(QPalette::Window, CaptionBlue);
    colours.setColor(QPalette::WindowText, Qt::white);
    bar->setPalette(colours);
    QFont bold = bar->font();
    bold.setBold(true);
    bar->setFont(bold);
    return bar;
}

QWidget* MakeClientArea(QWidget* parent) {
    auto* area = new QWidget(parent);
    area->setGeometry(0, CaptionBarHeight, TwipsToPixels(InnerWidthTwips),
                      TwipsToPixels(InnerHeightTwips));
    return area;
}

}  // namespace

PasswordPrompt::PasswordPrompt(QWidget& saverWindow, const SaverRunElements& run)
    : QDialog(nullptr, Qt::Dialog | platform::GuardedWindowFlags),
      saverWindow_(saverWindow),
      run_(run),
      captionBar_(MakeCaptionBar(this)),
      clientArea_(MakeClientArea(this)),
      cancelButton_(MakeButton("Cancel", CancelButtonPlace, clientArea_)),
      okayButton_(MakeButton("Okay", OkayButtonPlace, clientArea_)),
      passwordField_(new PasswordBox(
          clientArea_, [this] { SelectWholePassword(); }, PasswordBox::Entry::TypedOnly)),
      enterPasswordCaption_(new QLabel(QStringLiteral("Enter the password below:"), clientArea_)) {
    // Not a child of the saver window: disabling that window would disable its children.
    setAttribute(Qt::WA_DeleteOnClose);
    connect(this, &QWidget::windowTitleChanged, captionBar_, &QLabel::setText);
    setWindowTitle(QString::fromLatin1(PromptCaption));
    setFixedSize(TwipsToPixels(InnerWidthTwips),
                 CaptionBarHeight + TwipsToPixels(InnerHeightTwips));
    GiveDialogLook(*this);

    promptTimer_.setInterval(PromptTimeLimit);
    promptTimer_.setSingleShot(true);
    connect(&promptTimer_, &QTimer::timeout, this, &PasswordPrompt::PromptTimedOut);

    cancelButton_->setAutoDefault(true);
    connect(cancelButton_, &QPushButton::clicked, this, &PasswordPrompt::CancelPrompt);
    okayButton_->setDefault(true);
    connect(okayButton_, &QPushButton::clicked, this, &PasswordPrompt::CheckPassword);

    passwordField_->setGeometry(PasswordFieldPlace.Pixels());

    enterPasswordCaption_->setGeometry(EnterPasswordCaptionPlace.Pixels());
    enterPasswordCaption_->setAutoFillBackground(true);

    setTabOrder(passwordField_, okayButton_);
    setTabOrder(okayButton_, cancelButton_);
    passwordField_->setFocus();

    refusalDelay_.setSingleShot(true);
    installEventFilter(this);
    for (QWidget* element : findChildren<QWidget*>()) {
        element->installEventFilter(this);
    }
}

PasswordPrompt::~PasswordPrompt() = default;

}  // namespace kestsss
