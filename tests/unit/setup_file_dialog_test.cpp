/*
 * Checks how a filter text, with its fields separated by bars, becomes the list of name filters
 * that Qt's file dialogs take.
 */
#include "setup/setup_file_dialog.h"

#include <gtest/gtest.h>

#include "setup/setup_texts.h"

namespace kestsss {
namespace {

// Fields alternate between description and patterns. "Text|*.TXT|Orphan" has three, so the first
// two make a filter and the third is dropped.
TEST(QtNameFilters, EachPairBecomesOneFilterWithItsPatternsInParentheses) {
    const struct {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {setup_text::PictureFilter,
         {"All compatible formats (*.BMP *.DIB *.ICO *.WMF)", "Bitmap (*.BMP *.DIB)",
          "Icon (*.ICO)", "Windows Metafile (*.WMF)"}},
        {setup_text::SoundFilter, {"WAV (*.WAV)"}},
        {setup_text::MidiFilter, {"MIDI Files (*.MID *.RMI)"}},
        {setup_text::MusicWaveFilter, {"WAV Files (*.WAV)"}},
        // A description without patterns, and a pair cut short.
        {"", {}},
        {"Text|*.TXT|Orphan", {"Text (*.TXT)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QtNameFilters(QString::fromLatin1(c.filter)), c.expected) << c.filter;
    }
}

}  // namespace
}  // namespace kestsss
