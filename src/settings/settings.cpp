/*
 * Passes setting reads and writes on to the platform's profile functions, and holds the number
 * conversions that the stored texts need. Both kinds of read share ReadThrough and its fixed
 * buffer. A number usually passes through LeadingNumber, RoundHalfEven and ToInt16 in that order:
 * "7.5 px" becomes 7.5, then 8, then a 16-bit 8.
 */
#include "settings/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "profile/profile.h"

namespace kestsss {
namespace {

constexpr int ReadBufferSize = 255;

bool IsDigit(char c) {
    // Compared directly, so the locale has no say and a byte that is negative as a char is simply
    // no digit.
    return c >= '0' && c <= '9';
}

// The length of the digits at the start of `text`.
size_t DigitRun(std::string_view text) {
    size_t count = 0;
    while (count < text.size() && IsDigit(text[count]))
        ++count;
    return count;
}

using ProfileRead = int (*)(std::string_view, std::string_view, std::string_view, char*, int,
                            std::string_view);

// A profile read into the buffer size of the desktop's callers, which cuts at 254 bytes.
std::string ReadThrough(ProfileRead read, std::string_view section, std::string_view key,
                        std::string_view file) {
    char buffer[ReadBufferSize];
    const int copied = read(section, key, "", buffer, ReadBufferSize, file);
    // The length comes from the returned count, not from a terminator, so the count must lie
    // between 0 and the buffer's size.
    return std::string(buffer, static_cast<size_t>(copied));
}

}  // namespace

std::string ReadSetting(std::string_view section, std::string_view key, std::string_view file) {
    return ReadThrough(platform::GetPrivateProfileString, section, key, file);
}

std::string ReadSettingAsStored(std::string_view section, std::string_view key,
                                std::string_view file) {
    return ReadThrough(platform::GetPrivateProfileStringAsStored, section, key, file);
}

int WriteSetting(std::string_view section, std::string_view key, std::string_view value,
                 std::string_view file) {
    return platform::WritePrivateProfileString(section, key, value, file);
}

int WriteSettings(std::string_view section, std::span<const SettingWrite> writes,
                  std::string_view file) {
    std::vector<platform::ProfileEntry> entries;
    entries.reserve(writes.size());
    // The entries keep the order of `writes` and go out in a single call, whose result is returned
    // unchanged.
    for (const SettingWrite& write : writes)
        entries.push_back({section, write.key, write.value});
    return platform::WritePrivateProfileStrings(entries, file);
}

// Reads as far as the text looks like a plain decimal: " -12.5abc" gives -12.5, "1e5" gives 1 and
// ".5" gives 0.5. Blanks are skipped only before the sign, so "- 5" gives 0.
double LeadingNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        // The sign is taken off here because from_chars accepts no "+"; a minus is put back at the
        // end.
        text.remove_prefix(1);
    }
    // Only digits and one point are taken, so that no exponent, hexadecimal form or
    // "inf" of the conversion below can slip in.
    size_t length = DigitRun(text);
    // Digits are counted apart from the length, so that a lone "." has length 1 but no digits and
    // reads as 0.
    size_t digits = length;
    if (length < text.size() && text[length] == '.') {
        const size_t fraction = DigitRun(text.substr(length + 1));
        digits += fraction;
        length += 1 + fraction;
    }
    if (digits == 0)
        return 0.0;
    double magnitude = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + length, magnitude, std::chars_format::fixed);
    if (error == std::errc::result_out_of_range) {
        // On this error from_chars leaves magnitude at 0, so a number of 400 digits would
        // otherwise read as 0 instead of lying above every range.
        magnitude = std::numeric_limits<double>::infinity();
    }
    return negative ? -magnitude : magnitude;
}

std::int16_t ToInt16(double value) {
    // Clamped first, as casting a double that does not fit is undefined: 40000 gives 32767. The
    // cast cuts fractions off, so callers that want rounding do it beforehand.
    return static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0));
}

double RoundHalfEven(double value) {
    const double below = std::floor(value);
    const double rest = value - below;
    if (rest < 0.5)
        return below;
    if (rest > 0.5)
        return below + 1.0;
    // Only exact halves, and infinities, get here: 2.5 stays at 2, 3.5 goes to 4, and -2.5, whose
    // floor is the odd -3, goes to -2. An infinity comes out unchanged.
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

}  // namespace kestsss
