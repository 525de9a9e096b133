/*
 * Checks how a stored text becomes a setting's value and how a value becomes a text again. Four
 * tests run tables of cases through the reading functions; where the saver and the setup dialog
 * may judge the same text differently, the case also names its reader. The last test walks
 * SettingTable itself and hands what the writing functions produce to the reading ones, so a row
 * added to that table is checked without a new case. The texts go straight into the functions,
 * with no settings file between them.
 */
#include "settings/setting_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestsss {
namespace {

const char* ReaderName(Reader reader) {
    return reader == Reader::Saver ? "saver" : "setup";
}

// NumberOr gives the value and FallbackFor tells whether the row had to supply it. Both are asked
// because the value alone cannot show it: sensitivity "1" and "0.99" both give 1, but only the
// second by fallback.
TEST(SettingTableTest, WholeNumbersTakeEachReadersFallbackOnlyWhereItsRowSays) {
    constexpr Reader Saver = Reader::Saver;
    constexpr Reader Setup = Reader::Setup;
    const struct {
        const SettingRow& row;
        const char* text;
        Reader reader;
        // The number comes back unrounded even where rounding decides about the fallback: a speed
        // of 0.51 rounds to 1, which is not 0, so the saver gets 0.51 itself.
        double number;
        // True also where the fallback equals what the text would give: an empty Time4Pic2 is 0
        // for the saver either way, and still counts as a fallback.
        bool fallback;
    } cases[] = {
        // A run's steps: whatever rounds to 0 is 5; no range holds a run's number.
        {setting::Speed, "", Saver, 5, true},
        {setting::Speed, "0.5", Saver, 5, true},
        {setting::Speed, "-0.5", Saver, 5, true},
        {setting::Speed, "0.51", Saver, 0.51, false},
        {setting::Speed, "-3", Saver, -3, false},
        {setting::Speed, "80", Saver, 80, false},
        // The setup dialog's 5 is its first run's.
        {setting::Speed, "", Setup, 5, true},
        {setting::Speed, "0", Setup, 0, false},
        // Both readers hold sensitivity to its range, bounds included.
        {setting::Sensitivity, "1", Saver, 1, false},
        {setting::Sensitivity, "50", Setup, 50, false},
        {setting::Sensitivity, "0.99", Saver, 1, true},
        {setting::Sensitivity, "50.01", Setup, 1, true},
        {setting::Sensitivity, "12.5 px", Saver, 12.5, false},
        {setting::Sensitivity, "", Setup, 1, true},
        // A run pauses what is stored; the setup dialog shows 1 for nothing or less than 0.
        {setting::Time4Pic2, "", Saver, 0, true},
        {setting::Time4Pic2, "-2", Saver, -2, false},
        {setting::Time4Pic2, "", Setup, 1, true},
        {setting::Time4Pic2, "-0.5", Setup, 1, true},
        {setting::Time4Pic2, "-0", Setup, 0, false},
        {setting::Time4Pic2, "90", Setup, 90, false},
    };
    for (const auto& c : cases) {
        // The checks below are the same lines for all cases, so the trace is what tells which row,
        // text and reader failed.
        SCOPED_TRACE(testing::Message()
                     << c.row.key << " \"" << c.text << "\" " << ReaderName(c.reader));
        // The comparison is exact, so "0.51" has to parse to the same double as the literal. The
        // sign of a zero does not matter: a negative zero from "-0" equals 0.
        EXPECT_EQ(NumberOr(c.row, c.text, c.reader), c.number);
        EXPECT_EQ(FallbackFor(c.row, c.text, c.reader).has_value(), c.fallback);
    }
}

// Case and trailing blanks count. For the saver's method an empty text and an unknown one part
// ways: "" gives Bounce, while "vertical" gives Horizontal. The setup dialog gives Horizontal for
// both.
TEST(SettingTableTest, ChoicesAreExactTextsAndEachReaderHasItsOwnFallback) {
    using namespace method_choice;
    using namespace music_choice;
    const struct {
        const SettingRow& row;
        const char* text;
        Reader reader;
        int choice;
    } cases[] = {
        {setting::Method, "Vertical", Reader::Saver, Vertical},
        {setting::Method, "", Reader::Saver, Bounce},
        {setting::Method, "", Reader::Setup, Horizontal},
        {setting::Method, "vertical", Reader::Saver, Horizontal},
        {setting::Method, "Bounce ", Reader::Saver, Horizontal},
        {setting::Method, "Bouncing", Reader::Setup, Horizontal},
        {setting::BackgroundMusic, "CD Audio", Reader::Saver, CdAudio},
        {setting::BackgroundMusic, "CDAudio", Reader::Saver, NoMusic},
        {setting::BackgroundMusic, "", Reader::Saver, NoMusic},
        {setting::BackgroundMusic, "midi", Reader::Setup, NoMusic},
        {setting::BackgroundMusic, "Other", Reader::Setup, Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.row.key << " \"" << c.text << "\" " << ReaderName(c.reader));
        EXPECT_EQ(ChoiceOr(c.row, c.text, c.reader), c.choice);
    }
    // An index outside the row's choices still yields a text the readers know, so writing it
    // cannot store an unknown choice.
    EXPECT_EQ(ChoiceText(setting::Method, 4), "Horizontal") << "an index that names no choice";
}

// The lowest byte of the number is the first component, so "1.5" rounds to 2 and gives {2, 0, 0}.
// For the saver -1 has all of its lowest 24 bits set, which is white, and 16777216 is 2 to the
// 24th, which leaves none of them and is black. Twenty nines lie beyond the 64-bit integers and
// give no colour.
TEST(SettingTableTest, ColoursOfEachReader) {
    const Rgb black{0, 0, 0};
    const Rgb white{255, 255, 255};
    const struct {
        std::string text;
        Reader reader;
        // No value means that the text holds no colour for this reader, which differs from black:
        // "0.5" is black for the saver, while "0" is nothing for the setup dialog.
        std::optional<Rgb> colour;
    } cases[] = {
        // A run rounds halves to even and keeps the lowest 24 bits of any number it can round.
        {"1.5", Reader::Saver, Rgb{2, 0, 0}},
        {"0.5", Reader::Saver, black},
        {"-1", Reader::Saver, white},
        {"16777216", Reader::Saver, black},
        {std::string(20, '9'), Reader::Saver, std::nullopt},
        {"No background colour selected", Reader::Saver, std::nullopt},
        // The setup dialog cuts the fraction off and takes only 1 to 0xFFFFFF.
        {"1.9", Reader::Setup, Rgb{1, 0, 0}},
        {"0.7", Reader::Setup, std::nullopt},
        {"0", Reader::Setup, std::nullopt},
        {"16777215", Reader::Setup, white},
        {"16777215.5", Reader::Setup, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" " << ReaderName(c.reader));
        EXPECT_EQ(ColourOf(c.text, c.reader), c.colour);
    }
    // The pattern word is no number and has its own check, which is exact about case.
    EXPECT_TRUE(IsPatternColour("Pattern"));
    EXPECT_FALSE(IsPatternColour("pattern"));
}

// The text that stands for no file belongs to the row: "0" is none for Picture but a file name for
// Sound. The test creates none of these files, so the text alone decides.
TEST(SettingTableTest, PathsNameNoFileForEmptyOrTheirOwnNoneText) {
    const struct {
        const SettingRow& row;
        const char* text;
        bool namesFile;
    } cases[] = {
        {setting::Picture, "0", false},
        {setting::Picture2, "00", true},
        {setting::Sound, "0", true},
        {setting::Sound, "", false},
        {setting::PatternFile, "No background picture selected", false},
        {setting::PatternFile, "no background picture selected", true},
        {setting::LogFile, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row.key << " \"" << c.text << '"');
        EXPECT_EQ(NamesFile(c.row, c.text), c.namesFile);
    }
}

// What the setup dialog saves through a row, every reader of the row takes back as the value
// it saved: no row writes a text its readers do not know.
TEST(SettingTableTest, EveryTextTheSetupWritesReadsBackAsWhatItWrote) {
    for (const SettingRow* row : SettingTable) {
        SCOPED_TRACE(row->key);
        for (const Reader reader : {Reader::Saver, Reader::Setup}) {
            SCOPED_TRACE(ReaderName(reader));
            // A new kind needs its own case here: there is no default, so its rows would pass with
            // nothing checked. Flag, Lock and Path do not use the reader and simply run twice.
            switch (row->kind) {
                case SettingKind::Flag:
                    EXPECT_EQ(FlagValue(FlagText(true)), true);
                    EXPECT_EQ(FlagValue(FlagText(false)), false);
                    break;
                case SettingKind::Lock:
                    // Two functions read the lock text, one for the run and one for the check box,
                    // and they have to agree on what was written.
                    for (const bool checked : {true, false}) {
                        EXPECT_EQ(IsLockValue(LockText(checked)), checked);
                        EXPECT_EQ(ShowsLockChecked(LockText(checked)), checked);
                    }
                    break;
                case SettingKind::Choice:
                    for (int choice = 0; choice < static_cast<int>(row->choices.size()); ++choice) {
                        EXPECT_EQ(ChoiceOr(*row, ChoiceText(*row, choice), reader), choice);
                    }
                    break;
                case SettingKind::WholeNumber:
                    // Both bounds are included and every whole number between them is tried, which
                    // for sensitivity means 1 to 50. None of them may fall back to another value.
                    for (int number = row->lowest; number <= row->highest; ++number) {
                        EXPECT_EQ(NumberOr(*row, WholeNumberText(number), reader), number);
                    }
                    break;
                case SettingKind::Colour:
                    EXPECT_TRUE(IsPatternColour(row->pattern));
                    // Black is the setup dialog's own: it reads a saved black as no colour.
                    for (const Rgb colour :
                         {Rgb{1, 0, 0}, Rgb{255, 128, 0}, Rgb{0, 0, 255}, Rgb{255, 255, 255}}) {
                        // {255, 128, 0} has three different components, so a writer and a reader
                        // that disagree about their order are caught.
                        EXPECT_EQ(ColourOf(ColourText(colour), reader), colour);
                    }
                    break;
                case SettingKind::Path:
                    EXPECT_TRUE(NamesFile(*row, "/home/user/kestsss/ow!.wav"));
                    EXPECT_FALSE(NamesFile(*row, row->none));
                    break;
            }
        }
    }
}

}  // namespace
}  // namespace kestsss
