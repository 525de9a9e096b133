#include "password/password_box.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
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

PasswordBox::PasswordBox(QWidget* parent, std::function<void()> gotFocus, Entry entry)
    : QLineEdit(parent), gotFocus_(std::move(gotFocus)), entry_(entry) {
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
    // Nothing is asked of another client's selection, nor dropped into the field.
    setAcceptDrops(entry_ == Entry::TypedOrPasted);
}

void PasswordBox::SelectWholeText() {
    setSelection(0, WholeTextLength);
}

void PasswordBox::EmptyAndWipe(QString& taken) {
    setText(QString());
    WipeText(taken);
}

QVariant PasswordBox::inputMethodQuery(Qt::InputMethodQuery query) const {
    // QLineEdit answers this itself, whatever WA_InputMethodEnabled says: without this no
    // input method (nor Qt's own composing) would be kept out of the field.
    if (query == Qt::ImEnabled) {
        return false;
    }
    return QLineEdit::inputMethodQuery(query);
}

void PasswordBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (gotFocus_) {
        gotFocus_();
    }
}

bool PasswordBox::Refuses(QKeyEvent* event) const {
    return entry_ == Entry::TypedOnly && event->matches(QKeySequence::Paste);
}

// The middle button pastes the primary selection when it is let go; its press is refused
// too, so that no half of the click does anything.
bool PasswordBox::Refuses(QMouseEvent* event) const {
    return entry_ == Entry::TypedOnly && event->button() == Qt::MiddleButton;
}

void PasswordBox::keyPressEvent(QKeyEvent* event) {
    if (Refuses(event)) {
        event->accept();
        return;
    }
    const quint32 keysym = event->nativeVirtualKey();
    if (keysym != 0 && !composition_) {
        composition_ = std::make_unique<platform::KeyComposition>();
    }
    if (composition_) {
        switch (composition_->Feed(keysym)) {
            case platform::KeyComposition::Outcome::Taken:
                event->accept();
                return;
            case platform::KeyComposition::Outcome::Composed: {
                // Inserted as typed text is: in place of the selection, through the
                // character set's check and the length limit.
                QString text = QString::fromUtf8(composition_->Composed());
                insert(text);
                WipeText(text);
                event->accept();
                return;
            }
            case platform::KeyComposition::Outcome::Key:
                break;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void PasswordBox::mousePressEvent(QMouseEvent* event) {
    if (Refuses(event)) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void PasswordBox::mouseReleaseEvent(QMouseEvent* event) {
    if (Refuses(event)) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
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
