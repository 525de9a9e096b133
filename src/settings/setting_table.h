// The settings of SettingsSection, one row a key, in the order the setup dialog writes them:
// the kind of value a key holds, its range or its texts, and what the saver and the setup
// dialog each take where the stored text gives them nothing to use. Beside the table, the
// readers that turn a stored text into the value the program uses and the writers of the
// texts the setup dialog saves. The saver's reads, the setup dialog's load and its save all
// go through them, so that no part reads a key in a way of its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace kestsss {

enum class SettingKind {
    Path,         // a file's path; "" and the row's `none` name no file
    WholeNumber,  // a number, which the setup dialog holds to lowest..highest
    Flag,         // FlagOn or FlagOff
    Choice,       // one of the row's `choices`, compared exactly
    Colour,       // a colour number (red in its lowest byte), or the row's `pattern`
    Lock,         // whether a run asks for the password: the row's `on`, `off` or another text
};

// A flag is on only when it reads exactly FlagOn, case significant; the setup dialog writes
// FlagOn or FlagOff.
inline constexpr std::string_view FlagOn = "True";
inline constexpr std::string_view FlagOff = "False";

// The two programs that read the settings; in places they make different values of one text.
enum class Reader { Saver, Setup };

// Which texts a reader of a whole number replaces by its fallback ("" reads as 0).
enum class FallbackWhen {
    Missing,              // "" only
    RoundsToZero,         // a number that rounds (halves to even) to 0
    OutsideRange,         // a number outside lowest..highest
    MissingOrBelowRange,  // "" and a number below lowest
};

// What one reader takes where the stored text gives it nothing to use: a number or the index
// of a choice, taken for "" (a whole number's: as `when` says).
struct Fallback {
    int value = 0;
    FallbackWhen when = FallbackWhen::Missing;
};

struct SettingRow {
    std::string_view key;
    SettingKind kind;
    // Whole numbers: the range of the setup dialog's field.
    int lowest = 0;
    int highest = 0;
    // Choices: the texts by index, and the choice that a text naming none of them reads as.
    std::span<const std::string_view> choices = {};
    int otherChoice = 0;
    // The lock: what the setup dialog writes for its check box checked and clear.
    std::string_view on = {};
    std::string_view off = {};
    // Colours: the word that tiles a picture in place of a colour.
    std::string_view pattern = {};
    // Paths and colours: a text the saver reads as no file, or as no colour, as it reads "".
    std::string_view none = {};
    // Paths: the file the saver takes where the setting names none.
    std::string_view fallbackFile = {};
    Fallback saver = {};
    Fallback setup = {};
};

// The choices of "Method" and of "Background Music", by index.
namespace method_choice {
enum : int { Horizontal, Vertical, Random, Bounce };
}
inline constexpr std::array<std::string_view, 4> MethodChoices{"Horizontal", "Vertical", "Random",
                                                               "Bounce"};
namespace music_choice {
enum : int { Midi, CdAudio, NoMusic, Other };
}
inline constexpr std::array<std::string_view, 4> MusicChoices{"MIDI", "CD Audio", "None", "Other"};

namespace setting {
// "0" names no picture either: the saver shows its built-in face for both.
inline constexpr SettingRow Picture{.key = key::Picture, .kind = SettingKind::Path, .none = "0"};
// A run moves 5 pixels a step for "" and anything that rounds to 0; the setup dialog's first
// run (no "Speed" at all) shows 5.
inline constexpr SettingRow Speed{.key = key::Speed,
                                  .kind = SettingKind::WholeNumber,
                                  .lowest = 1,
                                  .highest = 50,
                                  .saver = {5, FallbackWhen::RoundsToZero},
                                  .setup = {5, FallbackWhen::Missing}};
// Both readers take any value outside the range, "" included, as the most sensitive.
inline constexpr SettingRow Sensitivity{.key = key::Sensitivity,
                                        .kind = SettingKind::WholeNumber,
                                        .lowest = 1,
                                        .highest = 50,
                                        .saver = {1, FallbackWhen::OutsideRange},
                                        .setup = {1, FallbackWhen::OutsideRange}};
// Any text but "0" and "" makes the run a lock (IsLockValue); the setup dialog shows its check
// box checked only for "1" (ShowsLockChecked).
inline constexpr SettingRow PWProtected{
    .key = key::PWProtected, .kind = SettingKind::Lock, .on = "1", .off = "0"};
inline constexpr SettingRow Picture2{.key = key::Picture2, .kind = SettingKind::Path, .none = "0"};
// The saver's own edge sound, one of the sounds next to the program.
inline constexpr SettingRow Sound{
    .key = key::Sound, .kind = SettingKind::Path, .fallbackFile = "ow!.wav"};
// Neither FlagOn nor FlagOff leaves the sound to whether the machine has an audio device.
inline constexpr SettingRow Mute{.key = key::Mute, .kind = SettingKind::Flag};
// A run bounces for "" and moves horizontally for a text that names no method; the setup
// dialog shows horizontal for both.
inline constexpr SettingRow Method{.key = key::Method,
                                   .kind = SettingKind::Choice,
                                   .choices = MethodChoices,
                                   .otherChoice = method_choice::Horizontal,
                                   .saver = {method_choice::Bounce},
                                   .setup = {method_choice::Horizontal}};
// A run pauses the number's seconds, 0 for ""; the setup dialog shows 1 for "" and for a
// negative number.
inline constexpr SettingRow Time4Pic2{.key = key::Time4Pic2,
                                      .kind = SettingKind::WholeNumber,
                                      .lowest = 0,
                                      .highest = 60,
                                      .saver = {0, FallbackWhen::Missing},
                                      .setup = {1, FallbackWhen::MissingOrBelowRange}};
// "Pattern" tiles "Pattern File" over the background. The saver takes the `none` text, like
// any text that holds no number, for black.
inline constexpr SettingRow Colour{.key = key::Colour,
                                   .kind = SettingKind::Colour,
                                   .pattern = "Pattern",
                                   .none = "No background colour selected"};
inline constexpr SettingRow IgnoreMouse{.key = key::IgnoreMouse, .kind = SettingKind::Flag};
inline constexpr SettingRow IgnoreKeyboard{.key = key::IgnoreKeyboard, .kind = SettingKind::Flag};
// Played by the kinds of "Background Music" that play a file.
inline constexpr SettingRow BackgroundMusicFile{.key = key::BackgroundMusicFile,
                                                .kind = SettingKind::Path};
// Every text that names no kind of music, "" included, plays none.
inline constexpr SettingRow BackgroundMusic{.key = key::BackgroundMusic,
                                            .kind = SettingKind::Choice,
                                            .choices = MusicChoices,
                                            .otherChoice = music_choice::NoMusic,
                                            .saver = {music_choice::NoMusic},
                                            .setup = {music_choice::NoMusic}};
inline constexpr SettingRow KeepLog{.key = key::KeepLog, .kind = SettingKind::Flag};
// Tiled while "Colour" is "Pattern"; where it names no file the background stays black.
inline constexpr SettingRow PatternFile{
    .key = key::PatternFile, .kind = SettingKind::Path, .none = "No background picture selected"};
// Without one, the log is the file of this name in the Windows directory.
inline constexpr SettingRow LogFile{
    .key = key::LogFile, .kind = SettingKind::Path, .fallbackFile = "KSS.LOG"};
}  // namespace setting

// Every row, in the order the setup dialog writes them.
inline constexpr std::array<const SettingRow*, 17> SettingTable{
    &setting::Picture,
    &setting::Speed,
    &setting::Sensitivity,
    &setting::PWProtected,
    &setting::Picture2,
    &setting::Sound,
    &setting::Mute,
    &setting::Method,
    &setting::Time4Pic2,
    &setting::Colour,
    &setting::IgnoreMouse,
    &setting::IgnoreKeyboard,
    &setting::BackgroundMusicFile,
    &setting::BackgroundMusic,
    &setting::KeepLog,
    &setting::PatternFile,
    &setting::LogFile,
};

// The row's key as it is stored now.
inline std::string ReadSetting(const SettingRow& row) {
    return ReadSetting(row.key);
}

// Flags: FlagOn as on, FlagOff as off, any other text as neither.
std::optional<bool> FlagValue(std::string_view text);
bool IsFlagOn(std::string_view text);
std::string_view FlagText(bool on);

// The lock: "0" and "" leave a run unprotected; any other text ("1", "2", a word) asks for
// the password, so the run is a lock.
bool IsLockValue(std::string_view text);
// Only "1" shows as a checked box, whatever else makes a run a lock.
bool ShowsLockChecked(std::string_view text);
std::string_view LockText(bool checked);

// Whole numbers: the number `text` holds for `reader`, its leading number or, where the row
// says so, the reader's fallback.
double NumberOr(const SettingRow& row, std::string_view text, Reader reader);
// The reader's fallback, when it takes it for `text`.
std::optional<int> FallbackFor(const SettingRow& row, std::string_view text, Reader reader);
// A number as the setup dialog writes it: whole, halves rounded to even.
std::string WholeNumberText(double number);

// Choices: the index of the choice `text` names; for "" the reader's fallback, for any other
// text the row's otherChoice.
int ChoiceOr(const SettingRow& row, std::string_view text, Reader reader);
// The text of the choice of that index; the first for an index that names none.
std::string_view ChoiceText(const SettingRow& row, int index);

// Colours, red in the lowest byte of their number.
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
// Whether "Colour" tiles "Pattern File" instead of naming a colour.
bool IsPatternColour(std::string_view text);
// The colour a "Colour" text names. The saver rounds the number (halves to even) and takes its
// lowest 24 bits, nothing for the row's `none` or a number too large to round; the setup
// dialog cuts the fraction off a number of 1 to 0xFFFFFF and takes nothing for any other.
std::optional<Rgb> ColourOf(std::string_view text, Reader reader);
std::string ColourText(const Rgb& colour);

// Paths: whether the saver takes `text` for a file; "" and the row's `none` name none. (The
// setup dialog shows every path that is not "" as stored.)
bool NamesFile(const SettingRow& row, std::string_view text);

}  // namespace kestsss
