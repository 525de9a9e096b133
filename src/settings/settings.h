// The settings store: one section of control.ini, read at the moment a value is needed and
// never cached.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kestsss {

inline constexpr std::string_view SettingsFile = "control.ini";
inline constexpr std::string_view SettingsSection = "Screen Saver.Kest's";

// The keys of SettingsSection, in the order the setup dialog writes them; what each holds and
// how it is read is the table of settings/setting_table.h.
namespace key {
inline constexpr std::string_view Picture = "Picture";
inline constexpr std::string_view Speed = "Speed";
inline constexpr std::string_view Sensitivity = "Sensitivity";
inline constexpr std::string_view PWProtected = "PWProtected";
inline constexpr std::string_view Picture2 = "Picture2";
inline constexpr std::string_view Sound = "Sound";
inline constexpr std::string_view Mute = "Mute";
inline constexpr std::string_view Method = "Method";
inline constexpr std::string_view Time4Pic2 = "Time4Pic2";
inline constexpr std::string_view Colour = "Colour";
inline constexpr std::string_view IgnoreMouse = "Ignore Mouse";
inline constexpr std::string_view IgnoreKeyboard = "Ignore Keyboard";
inline constexpr std::string_view BackgroundMusicFile = "Background Music File";
inline constexpr std::string_view BackgroundMusic = "Background Music";
inline constexpr std::string_view KeepLog = "Keep Log";
inline constexpr std::string_view PatternFile = "Pattern File";
inline constexpr std::string_view LogFile = "Log File";
}  // namespace key

// The value of `key` in `section` of `file`, cut to 254 bytes; "" when anything is missing.
std::string ReadSetting(std::string_view section, std::string_view key, std::string_view file);

// The same, with the value's surrounding quotes kept rather than removed: for a value that
// must come back byte for byte as it was written.
std::string ReadSettingAsStored(std::string_view section, std::string_view key,
                                std::string_view file);

// Writes the value; nonzero on success. Creates the key, the section and the file as needed.
int WriteSetting(std::string_view section, std::string_view key, std::string_view value,
                 std::string_view file);

// One key and the value a batch of writes gives it.
struct SettingWrite {
    std::string_view key;
    std::string value;
};

// Writes every key of the batch to `section` in one go, in order, a key written twice ending
// with its last value: the file then holds all of them or, when anything fails, none.
// Nonzero on success.
int WriteSettings(std::string_view section, std::span<const SettingWrite> writes,
                  std::string_view file);

// A key of SettingsSection in SettingsFile.
inline std::string ReadSetting(std::string_view key) {
    return ReadSetting(SettingsSection, key, SettingsFile);
}

// The leading number of a text: leading blanks skipped, an optional sign, digits with an
// optional fraction. Text that does not start with a number gives 0.
double LeadingNumber(std::string_view text);

// A number as one of the 16-bit integers of the run state, out-of-range values held at the
// nearest bound.
std::int16_t ToInt16(double value);

// Rounds to the nearest whole number, halves going to the even neighbour.
double RoundHalfEven(double value);

}  // namespace kestsss
