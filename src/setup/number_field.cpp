#include "setup/number_field.h"

#include <QKeyEvent>

#include "settings/settings.h"

namespace kestsss {
namespace {

constexpr int TypedLimit = 2;
constexpr char16_t CarriageReturn = 13;
constexpr char16_t Backspace = 8;
constexpr char16_t Escape = 27;

enum class KeyFate { Accepted, Discarded, LeftToTheWindow };

// The key filter: judged on the character a key types, as the old text box's key handler
// saw it. Keys that type no character (arrows, Delete, Shift+Insert) are not characters.
KeyFate FateOfCharacter(const QKeyEvent& key) {
    const QString text = key.text();
    if (text.size() != 1 || key.key() == Qt::Key_Delete) {
        return KeyFate::Accepted;
    }
    const char16_t character = text.front().unicode();
    if (character == CarriageReturn || character == Escape) {
        // Not typed into the field; the window's default and cancel buttons still see it.
        return KeyFate::LeftToTheWindow;
    }
    if (character == Backspace || (character >= u'0' && character <= u'9')) {
        return KeyFate::Accepted;
    }
    return KeyFate::Discarded;
}

}  // namespace

QString NumberText(double number) {
    return QString::number(number, 'g', 15);
}

NumberField::NumberField(int lower, int upper, QWidget* parent)
    : QLineEdit(parent), lower_(lower), upper_(upper) {
    setMaxLength(TypedLimit);
    connect(this, &QLineEdit::textChanged, this, &NumberField::ApplyRangeRule);
}

double NumberField::Number() const {
    return LeadingNumber(text().toStdString());
}

void NumberField::SetText(const QString& text) {
    setMaxLength(32767);
    setText(text);
    setMaxLength(TypedLimit);
}

void NumberField::ApplyRangeRule() {
    const double number = Number();
    if (number < lower_) {
        setText(QString::number(lower_));
    } else if (number > upper_) {
        setText(QString::number(upper_));
    }
    emit Changed();
}

bool NumberField::event(QEvent* event) {
    // The window's menu shortcuts (Ctrl+X among them) work here too: the field's own
    // control-key editing would otherwise take them, and the key filter drops the
    // characters those keys type anyway.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->modifiers().testFlag(Qt::ControlModifier)) {
        event->ignore();
        return true;
    }
    return QLineEdit::event(event);
}

void NumberField::keyPressEvent(QKeyEvent* event) {
    switch (FateOfCharacter(*event)) {
        case KeyFate::Accepted:
            QLineEdit::keyPressEvent(event);
            break;
        case KeyFate::Discarded:
            event->accept();
            break;
        case KeyFate::LeftToTheWindow:
            event->ignore();
            break;
    }
}

void NumberField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    selectAll();
}

}  // namespace kestsss
