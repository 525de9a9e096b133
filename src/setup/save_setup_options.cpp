// The setup dialog's save: every option from the controls into the settings.
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <cerrno>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "settings/settings.h"
#include "setup/number_field.h"
#include "setup/setup_dialog.h"
#include "setup/setup_texts.h"
#include "ui/three_d.h"

namespace kestsss {
namespace {

std::string FlagText(const QAbstractButton& check) {
    return std::string(check.isChecked() ? FlagOn : FlagOff);
}

std::string WholeNumberText(const NumberField& field) {
    return std::to_string(static_cast<long long>(RoundHalfEven(field.Number())));
}

bool ShowsOneOf(const QLabel& label, std::initializer_list<const char*> texts) {
    for (const char* text : texts) {
        if (label.text() == QLatin1String(text)) {
            return true;
        }
    }
    return false;
}

std::string ColourNumberText(const QColor& colour) {
    const long number = colour.red() + 256L * colour.green() + 65536L * colour.blue();
    return std::to_string(number);
}

}  // namespace

std::string SetupDialog::PathToWrite(std::string_view key, const QString& text) const {
    const auto stored = storedPaths_.find(key);
    if (stored != storedPaths_.end() && stored->second.shown == text) {
        return stored->second.bytes;
    }
    return text.toStdString();
}

std::string SetupDialog::SelectedText(const OptionText (&options)[4]) const {
    for (const OptionText& choice : options) {
        if ((this->*choice.option)->isChecked()) {
            return choice.text;
        }
    }
    return options[0].text;  // one option of a group is always selected
}

SaveOutcome SetupDialog::SaveSetupOptions() {
    namespace t = setup_text;
    const bool patternMode = !backgroundPreview_->text().isEmpty();
    std::vector<SettingWrite> writes = {
        {key::Picture, useDefaultsCheck_->isChecked() || ShowsOneOf(*pictureLabel_, {t::NoPicture})
                           ? std::string()
                           : PathToWrite(key::Picture, pictureLabel_->text())},
        {key::Speed, WholeNumberText(*speedField_)},
        {key::Sensitivity, WholeNumberText(*sensitivityField_)},
        {key::PWProtected, usePasswordCheck_->isChecked() ? "1" : "0"},
        {key::Picture2,
         ShowsOneOf(*secondPictureLabel_,
                    {t::DefaultSecondPicture, t::NoSecondPicture, t::NoSecondPictureYet})
             ? std::string()
             : PathToWrite(key::Picture2, secondPictureLabel_->text())},
        {key::Sound, ShowsOneOf(*soundLabel_, {t::DefaultSound, t::NoSound, t::NoSoundYet, ""})
                         ? std::string()
                         : PathToWrite(key::Sound, soundLabel_->text())},
        {key::Mute, FlagText(*muteWavCheck_)},
        {key::Method, SelectedText(MethodOptions)},
        {key::Time4Pic2, WholeNumberText(*secondPictureTimeField_)},
        {key::Colour, patternMode ? "Pattern" : ColourNumberText(PreviewBackColour())},
        {key::IgnoreMouse, FlagText(*ignoreMouseCheck_)},
        {key::IgnoreKeyboard, FlagText(*ignoreKeysCheck_)},
        {key::BackgroundMusicFile, PathToWrite(key::BackgroundMusicFile, musicFileLabel_->text())},
        {key::BackgroundMusic, SelectedText(MusicOptions)},
        {key::KeepLog, FlagText(*keepLogCheck_)},
    };
    // Without a pattern the old "Pattern File" stays; it means nothing while "Colour" holds a
    // number.
    if (patternMode) {
        const QString pattern = backgroundPreview_->property(TagProperty).toString();
        writes.push_back({key::PatternFile, PathToWrite(key::PatternFile, pattern)});
    }
    errno = 0;
    if (WriteSettings(SettingsSection, writes, SettingsFile) == 0) {
        return {false, errno};
    }
    return {};
}

}  // namespace kestsss
