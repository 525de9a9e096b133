#include "about/unscramble_text.h"

#include <gtest/gtest.h>

namespace kestsss {
namespace {

TEST(UnscrambleText, TwiceGivesTheTextBack) {
    const std::string text = "A short text that is longer than its key.";
    const std::string scrambled = UnscrambleText(text, "314159");
    EXPECT_NE(scrambled, text);
    EXPECT_EQ(scrambled.size(), text.size());
    EXPECT_EQ(UnscrambleText(scrambled, "314159"), text);
}

TEST(UnscrambleText, AShortKeyStartsAgainFromItsFirstCharacter) {
    // "1" is 0x31 and "2" is 0x32: the key's codes go 1, 2, 1, 2 over four characters.
    const std::string scrambled = UnscrambleText(std::string(4, '\0'), "12");
    EXPECT_EQ(scrambled, "1212");
}

TEST(UnscrambleText, AnEmptyTextStaysEmpty) {
    EXPECT_EQ(UnscrambleText("", "314159"), "");
}

}  // namespace
}  // namespace kestsss
