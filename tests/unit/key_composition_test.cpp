// The one reading of keys of every password field: dead keys and Compose sequences make one
// character by the locale's compose table, a key that breaks a sequence off acts as itself,
// and modifiers do not count.
#include "password/key_composition.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <optional>
#include <string>

namespace kestsss::platform {
namespace {

using Outcome = KeyComposition::Outcome;

// Sets LC_ALL (and with it the compose table's locale) for one test, then puts it back.
class LocaleVariable {
  public:
    explicit LocaleVariable(const char* value) {
        if (const char* old = getenv("LC_ALL")) {
            old_ = old;
        }
        setenv("LC_ALL", value, 1);
    }
    ~LocaleVariable() {
        if (old_) {
            setenv("LC_ALL", old_->c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
    }

  private:
    std::optional<std::string> old_;
};

TEST(ComposeLocale, IsTheFirstOfTheVariablesSet) {
    LocaleVariable locale("de_DE.UTF-8");
    EXPECT_EQ(ComposeLocale(), "de_DE.UTF-8");
    setenv("LC_ALL", "", 1);
    const char* ctype = getenv("LC_CTYPE");
    const char* lang = getenv("LANG");
    const std::string expected = ctype != nullptr && *ctype != '\0' ? ctype
                                 : lang != nullptr && *lang != '\0' ? lang
                                                                    : "C";
    EXPECT_EQ(ComposeLocale(), expected);
}

TEST(KeyComposition, MakesOneCharacterOfADeadKeyAndALetter) {
    LocaleVariable locale("C");
    KeyComposition composition;
    EXPECT_EQ(composition.Feed(XKB_KEY_dead_acute), Outcome::Taken);
    EXPECT_EQ(composition.Feed(XKB_KEY_e), Outcome::Composed);
    EXPECT_EQ(composition.Composed(), "\xC3\xA9");  // é
    EXPECT_EQ(composition.Feed(XKB_KEY_e), Outcome::Key);
    EXPECT_EQ(composition.Composed(), "");
}

TEST(KeyComposition, MakesOneCharacterOfAComposeSequence) {
    LocaleVariable locale("en_US.UTF-8");
    KeyComposition composition;
    EXPECT_EQ(composition.Feed(XKB_KEY_Multi_key), Outcome::Taken);
    EXPECT_EQ(composition.Feed(XKB_KEY_apostrophe), Outcome::Taken);
    EXPECT_EQ(composition.Feed(XKB_KEY_a), Outcome::Composed);
    EXPECT_EQ(composition.Composed(), "\xC3\xA1");  // á
}

TEST(KeyComposition, LeavesAKeyThatBreaksTheSequenceOffToActAsItself) {
    LocaleVariable locale("C");
    KeyComposition composition;
    EXPECT_EQ(composition.Feed(XKB_KEY_dead_acute), Outcome::Taken);
    EXPECT_EQ(composition.Feed(XKB_KEY_Return), Outcome::Key);
    // The sequence is gone: the next letter is a letter.
    EXPECT_EQ(composition.Feed(XKB_KEY_e), Outcome::Key);
}

TEST(KeyComposition, CountsNoModifierAndNoMissingKeysym) {
    LocaleVariable locale("C");
    KeyComposition composition;
    EXPECT_EQ(composition.Feed(XKB_KEY_dead_acute), Outcome::Taken);
    EXPECT_EQ(composition.Feed(XKB_KEY_Shift_L), Outcome::Key);
    EXPECT_EQ(composition.Feed(XKB_KEY_NoSymbol), Outcome::Key);
    EXPECT_EQ(composition.Feed(XKB_KEY_E), Outcome::Composed);
    EXPECT_EQ(composition.Composed(), "\xC3\x89");  // É
}

TEST(KeyComposition, ForgetsASequenceBegunOnReset) {
    LocaleVariable locale("C");
    KeyComposition composition;
    EXPECT_EQ(composition.Feed(XKB_KEY_dead_acute), Outcome::Taken);
    composition.Reset();
    EXPECT_EQ(composition.Feed(XKB_KEY_e), Outcome::Key);
}

}  // namespace
}  // namespace kestsss::platform
