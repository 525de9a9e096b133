// The desktop's screen-saver password: one entry of control.ini shared with the desktop and
// its other screen savers, kept only in the desktop's encoded form. A typed password is
// checked by encoding it and comparing the bytes with the stored entry; nothing is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestsss {

// The same file as SettingsFile; the profile functions find it whatever the case of its name.
inline constexpr std::string_view PasswordFile = "Control.Ini";
inline constexpr std::string_view PasswordSection = "ScreenSaver";
inline constexpr std::string_view PasswordKey = "Password";

// The key of the first position going forward and of the last position going backward.
inline constexpr std::uint8_t EncodingMixConstant = 42;

// The most characters a password field takes: the stored entry reads back cut to 254 bytes,
// so a longer password could be written but never matched again.
inline constexpr std::size_t MaxPasswordLength = 254;

// The stored entry, bytes as they are in the file; "" when there is none.
std::string ReadStoredPassword();

// Stores `value`, the output of EncodePassword, unchanged. "" keeps the key with an empty
// value. A failed write leaves the old entry and is not reported.
void WriteStoredPassword(std::string_view value);

// The desktop's encoding of `text` (Windows-1252 bytes), as many bytes as `text` has. Letter
// case does not matter: the text is upper-cased first. Callers give at most
// MaxPasswordLength bytes; longer text is still encoded, each step's result kept to its low
// 8 bits so that every code stays a byte.
std::string EncodePassword(std::string_view text);

// One step of the encoding: code XOR key, or `code` itself when that result is one of the
// excluded codes (0 to 32, "=", "[", "]", 127 to 144, 147 to 159). A result above 255 (only
// from a key above 255) is not excluded and is cut to its low 8 bits.
std::uint8_t EncodeStep(std::size_t key, std::uint8_t code);

}  // namespace kestsss
