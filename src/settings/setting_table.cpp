/*
 * Turns stored setting texts into the values the saver and the setup dialog use, and such values
 * back into texts. Nothing here keeps state: the result depends on the text, the table row that
 * describes its key and, where the two programs differ, the Reader. For a whole number,
 * TakesFallback decides between the text's own leading number and the row's fallback. The rows
 * themselves are checked at compile time.
 */
#include "settings/setting_table.h"

#include <algorithm>
#include <cmath>

namespace kestsss {
namespace {

constexpr double LargestColourNumber = 0xFFFFFF;
// A rounded colour number below this in size still fits the 64 bits its colour is cut from.
constexpr double RoundableColourLimit = 9.0e18;

const Fallback& FallbackOf(const SettingRow& row, Reader reader) {
    return reader == Reader::Saver ? row.saver : row.setup;
}

bool TakesFallback(const SettingRow& row, FallbackWhen when, std::string_view text, double number) {
    switch (when) {
        case FallbackWhen::Missing:
            return text.empty();
        case FallbackWhen::RoundsToZero:
            // For "Speed", "0.5" rounds to 0 and gives way to 5, while "0.6" rounds to 1 and is
            // passed on as 0.6 for the caller to round.
            return RoundHalfEven(number) == 0;
        case FallbackWhen::OutsideRange:
            // The number is compared unrounded, so 50.4 lies outside 1..50. An empty text reads as
            // 0 and needs no test of its own where lowest is above 0.
            return number < row.lowest || number > row.highest;
        case FallbackWhen::MissingOrBelowRange:
            // In a range that starts at 0 an empty text would pass as a valid 0, so it is tested
            // by itself: for "Time4Pic2", "" gives 1 and "0" stays 0.
            return text.empty() || number < row.lowest;
    }
    return false;
}

Rgb RgbOfNumber(std::uint32_t number) {
    return {static_cast<int>(number & 0xFF), static_cast<int>((number >> 8) & 0xFF),
            static_cast<int>((number >> 16) & 0xFF)};
}

constexpr bool FitsChoices(const SettingRow& row, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < row.choices.size();
}

constexpr bool FitsRange(const SettingRow& row, int number) {
    return number >= row.lowest && number <= row.highest;
}

// A fallback of the table that the setup dialog shows lies in its field's range, and every
// index names a choice: a row that breaks this does not build.
constexpr bool FallbacksFit(const SettingRow& row) {
    switch (row.kind) {
        case SettingKind::WholeNumber:
            return row.lowest <= row.highest && FitsRange(row, row.saver.value) &&
                   FitsRange(row, row.setup.value);
        case SettingKind::Choice:
            return FitsChoices(row, row.otherChoice) && FitsChoices(row, row.saver.value) &&
                   FitsChoices(row, row.setup.value);
        default:
            return true;
    }
}
// Only rows listed in SettingTable are checked, so a new row has to be entered there to be held to
// these rules.
static_assert(std::ranges::all_of(SettingTable,
                                  [](const SettingRow* row) { return FallbacksFit(*row); }));

}  // namespace

// Keeps "neither" apart from off, because PrepareSaverRun settles that case of "Mute" by counting
// the audio devices.
std::optional<bool> FlagValue(std::string_view text) {
    if (text == FlagOn) {
        return true;
    }
    if (text == FlagOff) {
        return false;
    }
    return std::nullopt;
}

bool IsFlagOn(std::string_view text) {
    return text == FlagOn;
}

std::string_view FlagText(bool on) {
    return on ? FlagOn : FlagOff;
}

bool IsLockValue(std::string_view text) {
    return !text.empty() && text != setting::PWProtected.off;
}

bool ShowsLockChecked(std::string_view text) {
    return text == setting::PWProtected.on;
}

std::string_view LockText(bool checked) {
    return checked ? setting::PWProtected.on : setting::PWProtected.off;
}

std::optional<int> FallbackFor(const SettingRow& row, std::string_view text, Reader reader) {
    const Fallback& fallback = FallbackOf(row, reader);
    if (TakesFallback(row, fallback.when, text, LeadingNumber(text))) {
        return fallback.value;
    }
    return std::nullopt;
}

double NumberOr(const SettingRow& row, std::string_view text, Reader reader) {
    if (const std::optional<int> fallback = FallbackFor(row, text, reader)) {
        return *fallback;
    }
    return LeadingNumber(text);
}

std::string WholeNumberText(double number) {
    return std::to_string(static_cast<long long>(RoundHalfEven(number)));
}

// For "Method", "Bounce" gives 3, "" gives the saver 3 and the setup dialog 0, and "bounce" gives
// 0 through otherChoice. The fallback's `when` plays no part here.
int ChoiceOr(const SettingRow& row, std::string_view text, Reader reader) {
    const auto named = std::ranges::find(row.choices, text);
    if (named != row.choices.end()) {
        return static_cast<int>(named - row.choices.begin());
    }
    return text.empty() ? FallbackOf(row, reader).value : row.otherChoice;
}

// The row must have at least one choice, since front() needs a non-empty span.
std::string_view ChoiceText(const SettingRow& row, int index) {
    return FitsChoices(row, index) ? row.choices[static_cast<std::size_t>(index)]
                                   : row.choices.front();
}

bool IsPatternColour(std::string_view text) {
    return text == setting::Colour.pattern;
}

std::optional<Rgb> ColourOf(std::string_view text, Reader reader) {
    const double number = LeadingNumber(text);
    if (reader == Reader::Setup) {
        if (!(number >= 1 && number <= LargestColourNumber)) {
            return std::nullopt;
        }
        // The cast drops the fraction, so 255.9 is full red here; the saver rounds it to 256,
        // which is green 1 and no red.
        return RgbOfNumber(static_cast<std::uint32_t>(number));
    }
    const double whole = RoundHalfEven(number);
    // The size is tested before the cast to 64 bits below, which has no defined result for a
    // number that does not fit, infinity included.
    if (text == setting::Colour.none || !(std::fabs(whole) < RoundableColourLimit)) {
        return std::nullopt;
    }
    // The mask applies to negative numbers too: -1 becomes 0xFFFFFF, which is white.
    return RgbOfNumber(static_cast<std::uint32_t>(static_cast<std::int64_t>(whole) & 0xFFFFFF));
}

// Reverses RgbOfNumber while each part lies in 0..255: red 10, green 2 and blue 1 give 10 + 512 +
// 65536, or "66058".
std::string ColourText(const Rgb& colour) {
    return std::to_string(colour.red + 256L * colour.green + 65536L * colour.blue);
}

bool NamesFile(const SettingRow& row, std::string_view text) {
    return !text.empty() && text != row.none;
}

}  // namespace kestsss
