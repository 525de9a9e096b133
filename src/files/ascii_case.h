// Letter case of the desktop's names: only A to Z and a to z pair up; bytes above 127 are
// compared as they are, whatever the locale.
#pragma once

#include <algorithm>
#include <string_view>

namespace kestsss::platform {

inline char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace kestsss::platform
