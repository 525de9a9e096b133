// The leading-number parse of settings ("Speed", "Sensitivity", "Time4Pic2", "Colour"): any
// text gives a number, never a NaN, and the run state's 16-bit form of it is in range.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double number = kestsss::LeadingNumber(text);
    if (std::isnan(number))
        __builtin_trap();
    // Text that does not start with a sign, a digit or a point (after blanks) is 0.
    std::string_view rest = text;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    const bool mayStartNumber =
        !rest.empty() && (rest.front() == '+' || rest.front() == '-' || rest.front() == '.' ||
                          (rest.front() >= '0' && rest.front() <= '9'));
    if (!mayStartNumber && number != 0.0)
        __builtin_trap();
    const double rounded = kestsss::RoundHalfEven(number);
    const std::int16_t stored = kestsss::ToInt16(rounded);
    if (std::isfinite(rounded) && std::abs(rounded) <= 32767 && stored != rounded)
        __builtin_trap();
    return 0;
}
