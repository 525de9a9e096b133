#include "files/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace kestsss::platform {
namespace {

TEST(AsciiCaseTest, EveryLetterPairsWithItsOtherCaseAndNothingElse) {
    for (char upper = 'A'; upper <= 'Z'; ++upper) {
        const char lower = static_cast<char>(upper - 'A' + 'a');
        EXPECT_TRUE(EqualIgnoringAsciiCase(std::string(1, upper), std::string(1, lower))) << upper;
        EXPECT_EQ(AsciiLower(upper), lower) << upper;
        EXPECT_EQ(AsciiLower(lower), lower) << lower;
    }
    // The neighbours of the two alphabets differ by the same 32 and stay apart.
    EXPECT_FALSE(EqualIgnoringAsciiCase("@", "`"));
    EXPECT_FALSE(EqualIgnoringAsciiCase("[", "{"));
    EXPECT_FALSE(EqualIgnoringAsciiCase("\xC9", "\xE9"));
    EXPECT_FALSE(EqualIgnoringAsciiCase("ab", "abc"));
}

}  // namespace
}  // namespace kestsss::platform
