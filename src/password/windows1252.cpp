#include "password/windows1252.h"

#include <array>
#include <cstdint>

namespace kestsss {
namespace {

// Unicode of the codes 0x80 to 0x9F; 0 marks the codes the set leaves undefined. Every other
// code has the Unicode value of the same number.
constexpr std::array<char16_t, 32> HighControlRange = {
    u'\u20AC', 0,         u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', 0,         u'\u017D', 0,
    0,         u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', 0,         u'\u017E', u'\u0178',
};
constexpr unsigned HighControlFirst = 0x80;
constexpr unsigned HighControlLast = 0x9F;

// Lower-case letters and where their upper-case partners start. Within a range the partners
// follow in the same order; 0xF7 (÷) lies between the two accented ranges and has none.
struct CaseRange {
    std::uint8_t first;
    std::uint8_t last;
    std::uint8_t upperFirst;
};
constexpr std::array<CaseRange, 7> LowerCaseRanges = {{
    {'a', 'z', 'A'},
    {0xE0, 0xF6, 0xC0},  // à to ö
    {0xF8, 0xFE, 0xD8},  // ø to þ
    {0x9A, 0x9A, 0x8A},  // š
    {0x9C, 0x9C, 0x8C},  // œ
    {0x9E, 0x9E, 0x8E},  // ž
    {0xFF, 0xFF, 0x9F},  // ÿ
}};

std::optional<char> CodeOf(char16_t unit) {
    if (unit < HighControlFirst || (unit > HighControlLast && unit <= 0xFF)) {
        return static_cast<char>(unit);
    }
    for (unsigned index = 0; index < HighControlRange.size(); ++index) {
        if (HighControlRange[index] != 0 && HighControlRange[index] == unit) {
            return static_cast<char>(HighControlFirst + index);
        }
    }
    return std::nullopt;
}

char16_t UnicodeOf(std::uint8_t code) {
    if (code < HighControlFirst || code > HighControlLast) {
        return code;
    }
    const char16_t unicode = HighControlRange[code - HighControlFirst];
    return unicode != 0 ? unicode : u'\uFFFD';
}

}  // namespace

std::optional<std::string> ToWindows1252(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    // A character outside the Basic Multilingual Plane arrives as two surrogates, neither of
    // which has a code, so it is refused like any other foreign character.
    for (const QChar character : text) {
        const std::optional<char> code = CodeOf(character.unicode());
        if (!code) {
            return std::nullopt;
        }
        bytes.push_back(*code);
    }
    return bytes;
}

QString FromWindows1252(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char byte : bytes) {
        text.append(QChar(UnicodeOf(static_cast<std::uint8_t>(byte))));
    }
    return text;
}

char ToUpperWindows1252(char code) {
    const auto value = static_cast<std::uint8_t>(code);
    for (const CaseRange& range : LowerCaseRanges) {
        if (value >= range.first && value <= range.last) {
            return static_cast<char>(range.upperFirst + (value - range.first));
        }
    }
    return code;
}

}  // namespace kestsss
