// The setup dialog's save: every option from the controls into the settings.
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <cerrno>
#include <initializer_list>
#include <vector>

#include "settings/setting_table.h"
#include "setup/number_field.h"
#include "setup/setup_dialog.h"
#include "setup/setup_texts.h"
#include "ui/three_d.h"

namespace kestsss {
namespace {

std::string FlagTextOf(const QAbstractButton& check) {
    return std::string(FlagText(check.isChecked()));
}

// Goes through the number, not the text, so that a typed "07" is handed on as 7.
std::string NumberTextOf(const NumberField& field) {
    return WholeNumberText(field.Number());
}

// Tells a placeholder from a real path: the picture and sound labels show both, and a placeholder
// there is stored as an empty value.
bool ShowsOneOf(const QLabel& label, std::initializer_list<const char*> texts) {
    for (const char* text : texts) {
        if (label.text() == QLatin1String(text)) {
            return true;
        }
    }
    return false;
}

std::string ColourTextOf(const QColor& colour) {
    return ColourText({colour.red(), colour.green(), colour.blue()});
}

}  // namespace

// Keeps an untouched path byte for byte. A stored byte that is not UTF-8 shows as a replacement
// character, and encoding that again would write three other bytes; so while the text equals what
// ReadStoredPath showed, the stored bytes go back. A changed text, or a key that was not read, is
// written as UTF-8.
std::string SetupDialog::PathToWrite(std::string_view key, const QString& text) const {
    const auto stored = storedPaths_.find(key);
    if (stored != storedPaths_.end() && stored->second.shown == text) {
        return stored->second.bytes;
    }
    return text.toStdString();
}

SaveOutcome SetupDialog::SaveSetupOptions() {
    namespace s = setting;
    namespace t = setup_text;
    // Text in the preview is the mark of pattern mode: choosing a background picture sets it,
    // choosing a colour clears it.
    const bool patternMode = !backgroundPreview_->text().isEmpty();
    // An empty Picture is what makes LoadSetupOptions tick the defaults box next time. The batch
    // is complete before anything is written, so a failed write leaves the old settings.
    std::vector<SettingWrite> writes = {
        {s::Picture.key,
         useDefaultsCheck_->isChecked() || ShowsOneOf(*pictureLabel_, {t::NoPicture})
             ? std::string()
             : PathToWrite(s::Picture.key, pictureLabel_->text())},
        {s::Speed.key, NumberTextOf(*speedField_)},
        {s::Sensitivity.key, NumberTextOf(*sensitivityField_)},
        {s::PWProtected.key, std::string(LockText(usePasswordCheck_->isChecked()))},
        {s::Picture2.key,
         ShowsOneOf(*secondPictureLabel_,
                    {t::DefaultSecondPicture, t::NoSecondPicture, t::NoSecondPictureYet})
             ? std::string()
             : PathToWrite(s::Picture2.key, secondPictureLabel_->text())},
        {s::Sound.key, ShowsOneOf(*soundLabel_, {t::DefaultSound, t::NoSound, t::NoSoundYet, ""})
                           ? std::string()
                           : PathToWrite(s::Sound.key, soundLabel_->text())},
        {s::Mute.key, FlagTextOf(*muteWavCheck_)},
        {s::Method.key, std::string(ChoiceText(s::Method, SelectedChoice(MethodOptions)))},
        {s::Time4Pic2.key, NumberTextOf(*secondPictureTimeField_)},
        {s::Colour.key,
         patternMode ? std::string(s::Colour.pattern) : ColourTextOf(PreviewBackColour())},
        {s::IgnoreMouse.key, FlagTextOf(*ignoreMouseCheck_)},
        {s::IgnoreKeyboard.key, FlagTextOf(*ignoreKeysCheck_)},
        {s::BackgroundMusicFile.key,
         PathToWrite(s::BackgroundMusicFile.key, musicFileLabel_->text())},
        {s::BackgroundMusic.key,
         std::string(ChoiceText(s::BackgroundMusic, SelectedChoice(MusicOptions)))},
        {s::KeepLog.key, FlagTextOf(*keepLogCheck_)},
    };
    // Without a pattern the old "Pattern File" stays; it means nothing while "Colour" holds a
    // number.
    if (patternMode) {
        // The preview text is shortened to fit; the whole path is in the property.
        const QString pattern = backgroundPreview_->property(TagProperty).toString();
        writes.push_back({s::PatternFile.key, PathToWrite(s::PatternFile.key, pattern)});
    }
    // Cleared so that a failure does not report an error number left over from an earlier call.
    errno = 0;
    if (WriteSettings(SettingsSection, writes, SettingsFile) == 0) {
        return {false, errno};
    }
    return {};
}

}  // namespace kestsss
