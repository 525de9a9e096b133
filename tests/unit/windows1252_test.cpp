#include "password/windows1252.h"

#include <gtest/gtest.h>

#include <string>

namespace kestsss {
namespace {

struct KnownCode {
    const char* utf8;
    std::string bytes;
};

// Spot checks on both sides of the 0x80 to 0x9F block, where the set differs from Latin-1.
TEST(Windows1252Test, ConvertsKnownCodesBothWays) {
    const KnownCode cases[] = {
        {"A~", "A~"},  {"€", "\x80"}, {"‚", "\x82"},           {"Š", "\x8A"}, {"Ž", "\x8E"},
        {"‘", "\x91"}, {"™", "\x99"}, {"š", "\x9A"},           {"Ÿ", "\x9F"}, {"\u00A0", "\xA0"},
        {"é", "\xE9"}, {"ÿ", "\xFF"}, {"ŠšŸ", "\x8A\x9A\x9F"},
    };
    for (const KnownCode& known : cases) {
        const QString text = QString::fromUtf8(known.utf8);
        EXPECT_EQ(ToWindows1252(text), known.bytes) << known.utf8;
        EXPECT_EQ(FromWindows1252(known.bytes), text) << known.utf8;
    }
}

TEST(Windows1252Test, RefusesCharactersWithoutCode) {
    // U+0081 is the Latin-1 control at an undefined code; the emoji comes as two surrogates.
    for (const char* utf8 : {"ā", "abcā", "😀", "\u0081", "\uFFFD"}) {
        EXPECT_EQ(ToWindows1252(QString::fromUtf8(utf8)), std::nullopt) << utf8;
    }
    EXPECT_EQ(ToWindows1252(QString()), std::string());
}

TEST(Windows1252Test, UndefinedCodesReadAsReplacementCharacter) {
    EXPECT_EQ(FromWindows1252("\x81\x8D\x8F\x90\x9D"), QString(5, QChar(0xFFFD)));
}

// Catches a table entry used twice or a gap at the edges of the 0x80 to 0x9F block.
TEST(Windows1252Test, EveryDefinedCodeRoundTrips) {
    const std::string undefined = "\x81\x8D\x8F\x90\x9D";
    for (int value = 0; value <= 0xFF; ++value) {
        const std::string byte(1, static_cast<char>(value));
        if (undefined.find(byte) != std::string::npos) {
            continue;
        }
        EXPECT_EQ(ToWindows1252(FromWindows1252(byte)), byte) << value;
    }
}

// Catches a converter that maps a foreign character to a near one (a best fit) instead of
// refusing it: of the whole Basic Multilingual Plane, only the set's 251 characters pass.
TEST(Windows1252Test, AcceptsNothingButTheSetsCharacters) {
    int accepted = 0;
    for (unsigned unit = 0; unit <= 0xFFFF; ++unit) {
        const QString text(QChar(static_cast<char16_t>(unit)));
        if (const auto bytes = ToWindows1252(text)) {
            ++accepted;
            EXPECT_EQ(FromWindows1252(*bytes), text) << unit;
        }
    }
    EXPECT_EQ(accepted, 251);
}

TEST(Windows1252Test, UpperCasesLikeTheDesktop) {
    struct Case {
        unsigned char code;
        unsigned char upper;
    };
    // The last five have no partner: ÷ (between the accented ranges), ß, µ, É, and › (between
    // š and œ).
    const Case cases[] = {
        {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'`', '`'},   {'{', '{'},   {0xE0, 0xC0},
        {0xF6, 0xD6}, {0xF8, 0xD8}, {0xFE, 0xDE}, {0xFF, 0x9F}, {0x9A, 0x8A}, {0x9C, 0x8C},
        {0x9E, 0x8E}, {0xF7, 0xF7}, {0xDF, 0xDF}, {0xB5, 0xB5}, {0xC9, 0xC9}, {0x9B, 0x9B},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<unsigned char>(ToUpperWindows1252(static_cast<char>(c.code))),
                  c.upper)
            << static_cast<int>(c.code);
    }
}

}  // namespace
}  // namespace kestsss
