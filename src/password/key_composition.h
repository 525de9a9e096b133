// The one reading of keys for every password field: the saver's prompt and the setup's
// password dialogs (through Qt) and the guard's own prompt (through xcb) read a key press as
// its keysym, and dead keys and Compose sequences make one character of several keys by
// xkbcommon's compose table for the locale, so that the same keys give the same text in
// each. Qt's own composing is off in those fields (no input method may open a window that
// takes the grab), so this is the only one. Qt-free: the guard builds it too.
#pragma once

#include <cstdint>
#include <string>

struct xkb_context;
struct xkb_compose_table;
struct xkb_compose_state;

namespace kestsss::platform {

// The locale whose compose table is read: LC_ALL, LC_CTYPE or LANG, the first one set and
// not empty, else "C" (which xkbcommon reads as en_US.UTF-8). The program and the guard have
// the same environment, so they read the same table; XCOMPOSEFILE and ~/.XCompose count in
// both too.
std::string ComposeLocale();

class KeyComposition {
  public:
    // What a key press is, once its keysym has been fed to the compose state.
    enum class Outcome {
        Key,       // an ordinary key: it acts, or types its own character, as it is
        Taken,     // part of a sequence not yet complete (a dead key): nothing to do yet
        Composed,  // the last key of a sequence: Composed() holds the character it makes
    };

    // With the compose table of ComposeLocale(); without one (none for the locale), every key
    // is a Key, and dead keys type nothing.
    KeyComposition();
    KeyComposition(const KeyComposition&) = delete;
    KeyComposition& operator=(const KeyComposition&) = delete;
    ~KeyComposition();

    // A key press with this keysym (0: none, such as a test's key event with no X key
    // behind it). A key that breaks a sequence off is a Key, as in Qt's composing: the
    // sequence is dropped and the key acts as it is. Modifier keys do not count.
    Outcome Feed(std::uint32_t keysym);
    // The UTF-8 text of the last Composed outcome; emptied (and wiped) by the next Feed.
    const std::string& Composed() const { return composed_; }
    // Drops a sequence begun and what was composed.
    void Reset();

  private:
    void WipeComposed();

    xkb_context* context_ = nullptr;
    xkb_compose_table* table_ = nullptr;
    xkb_compose_state* state_ = nullptr;
    std::string composed_;
};

}  // namespace kestsss::platform
