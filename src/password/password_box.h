// The text box in which a password is typed, shared by every window that asks for one: it
// shows "*" for every character, takes only characters the stored password's character set
// has and at most MaxPasswordLength of them, so that whatever it holds can be encoded and
// matched again. Dead keys and Compose sequences make their character as in the guard's own
// prompt (password/key_composition.h): the same keys give the same password everywhere.
#pragma once

#include <QLineEdit>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "password/key_composition.h"

namespace kestsss {

class PasswordBox : public QLineEdit {
  public:
    // What may enter the field. A locked screen's field takes typed keys alone: a paste (by a
    // key, the middle button or a drop) would hand it whatever another client offers, or
    // whatever a user had selected before the screen locked, without anyone knowing it.
    enum class Entry { TypedOrPasted, TypedOnly };

    // `gotFocus` runs each time the field receives the keyboard focus, after the field's own
    // focus handling.
    PasswordBox(QWidget* parent, std::function<void()> gotFocus,
                Entry entry = Entry::TypedOrPasted);

    // Selects the whole text, whatever its length, so that typing replaces it.
    void SelectWholeText();

    // Empties the field and overwrites `taken`, the field's text taken just before: once the
    // field holds "", `taken` is the last holder of the typed characters.
    void EmptyAndWipe(QString& taken);

    // No input method takes part: Qt::ImEnabled is false (see setAttribute in the
    // constructor, which QLineEdit's own answer would override).
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool Refuses(QKeyEvent* event) const;
    bool Refuses(QMouseEvent* event) const;

    std::function<void()> gotFocus_;
    Entry entry_;
    // Made at the first key that has an X keysym.
    std::unique_ptr<platform::KeyComposition> composition_;
};

// The stored form of a typed password; nothing for text the character set cannot hold,
// which then matches no stored password. The intermediate bytes are wiped.
std::optional<std::string> EncodeTypedPassword(const QString& typed);

// Whether `typed` is the stored password; what was read and encoded for it is wiped.
bool MatchesStoredPassword(const QString& typed);

}  // namespace kestsss
