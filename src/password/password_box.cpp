#include "password/password_box.h"

#include <QValidator>

#include "password/password_store.h"
#include "password/secret_text.h"
#include "password/windows1252.h"

namespace kestsss {
namespace {

constexpr QChar PasswordCharacter = u'*';

// Selecting this many characters from the start selects the whole text, whatever its length.
constexpr int WholeTextLength = 65000;

// Refuses any edit that would leave a character the stored password's set has no code for.
class Windows1252Validator : public QValidator {
  public:
    using QValidator::QValidator;

    State validate(QString& input, int& /*position*/) const override {
        std::optional<std::string> bytes = ToWindows1252(input);
        if (!bytes) {
            return Invalid;
        }
        WipeBytes(*bytes);
        return Acceptable;
    }
};

}  // namespace

PasswordBox::PasswordBox(QWidget* parent, std::function<void()> gotFocus)
    : QLineEdit(parent), gotFocus_(std::move(gotFocus)) {
    // Password mode also keeps the text from being copied, cut or dragged out of the field.
    setEchoMode(QLineEdit::Password);
    setStyleSheet(
        QStringLiteral("lineedit-password-character: %1").arg(PasswordCharacter.unicode()));
    setMaxLength(static_cast<int>(MaxPasswordLength));
    setValidator(new Windows1252Validator(this));
    // No popup of any kind: a menu or an input method's window takes the keyboard and the
    // pointer for itself and lets go of them when it closes, which would leave a locked
    // screen without its grab.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void PasswordBox::SelectWholeText() {
    setSelection(0, WholeTextLength);
}

void PasswordBox::EmptyAndWipe(QString& taken) {
    setText(QString());
    WipeText(taken);
}

void PasswordBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (gotFocus_) {
        gotFocus_();
    }
}

std::optional<std::string> EncodeTypedPassword(const QString& typed) {
    std::optional<std::string> bytes = ToWindows1252(typed);
    if (!bytes) {
        return std::nullopt;
    }
    std::string encoded = EncodePassword(*bytes);
    WipeBytes(*bytes);
    return encoded;
}

bool MatchesStoredPassword(const QString& typed) {
    std::string stored = ReadStoredPassword();
    std::optional<std::string> encoded = EncodeTypedPassword(typed);
    const bool correct = encoded && *encoded == stored;
    if (encoded) {
        WipeBytes(*encoded);
    }
    WipeBytes(stored);
    return correct;
}

}  // namespace kestsss
