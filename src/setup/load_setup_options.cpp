// The setup dialog's opening: every control filled from the settings before the window
// shows. The order matters: setting a control runs its coupling rules, so a later control
// can undo what an earlier one did (with both ignore flags stored, only the keys' stays).
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <array>

#include "common/window_helpers.h"
#include "settings/number_settings.h"
#include "settings/settings.h"
#include "setup/number_field.h"
#include "setup/setup_dialog.h"
#include "setup/setup_texts.h"
#include "setup/shorten_path.h"
#include "ui/help_access.h"
#include "ui/three_d.h"

namespace kestsss {
namespace {

constexpr double LargestColourNumber = 0xFFFFFF;
constexpr double LargeNumber = 1e6;

// A stored colour number (red in the lowest byte); a number that names no colour of the
// 24-bit range is no colour.
std::optional<QColor> ColourOfNumber(double number) {
    if (!(number >= 1 && number <= LargestColourNumber)) {
        return std::nullopt;
    }
    const auto value = static_cast<unsigned>(number);
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

bool IsOn(const std::string& flag) {
    return flag == FlagOn;
}

}  // namespace

QString SetupDialog::ReadStoredPath(std::string_view key) {
    StoredPath stored;
    // Shown with replacement characters where the bytes are not UTF-8; the bytes themselves
    // are kept for writing back.
    stored.shown = QString::fromUtf8(ReadSetting(key));
    stored.bytes = ReadSettingAsStored(SettingsSection, key, SettingsFile);
    storedPaths_[key] = stored;
    return stored.shown;
}

void SetupDialog::LoadSetupOptions() {
    // Help first, so that F1 works as soon as the window shows.
    InitHelp(*this);
    CenterWindow(*this);

    // No speed at all means setup has never saved: the user hears so before anything shows.
    const std::string speed = ReadSetting(key::Speed);
    // Any number far outside the field's range shows as its bound; held to a size that still
    // prints as plain digits.
    speedField_->SetText(NumberText(std::clamp(LeadingNumber(speed), -LargeNumber, LargeNumber)));
    const bool firstRun = speed.empty();
    if (firstRun) {
        QMessageBox(QMessageBox::NoIcon, QString::fromLatin1(setup_text::FirstRunTitle),
                    QString::fromLatin1(setup_text::FirstRunText), QMessageBox::Ok, this)
            .exec();
    }

    // Paths come back as stored, bytes that are not UTF-8 included.
    const QString picture = ReadStoredPath(key::Picture);
    if (picture.isEmpty()) {
        useDefaultsCheck_->setChecked(true);
    } else {
        ShowFileName(*pictureLabel_, picture);
    }
    if (ReadSetting(key::PWProtected) == "1") {
        usePasswordCheck_->setChecked(true);
    }
    if (const QString picture2 = ReadStoredPath(key::Picture2); !picture2.isEmpty()) {
        ShowFileName(*secondPictureLabel_, picture2);
    }
    if (const QString sound = ReadStoredPath(key::Sound); !sound.isEmpty()) {
        ShowFileName(*soundLabel_, sound);
    }
    if (IsOn(ReadSetting(key::Mute))) {
        muteWavCheck_->setChecked(true);
    }

    // Text that names no choice leaves the choice the layout made.
    const std::pair<std::string_view, const OptionText(&)[4]> groups[] = {
        {key::Method, MethodOptions},
        {key::BackgroundMusic, MusicOptions},
    };
    for (const auto& [key, options] : groups) {
        const std::string stored = ReadSetting(key);
        for (const OptionText& choice : options) {
            if (stored == choice.text) {
                (this->*choice.option)->setChecked(true);
            }
        }
    }

    const QString musicFile = ReadStoredPath(key::BackgroundMusicFile);
    ShowFileName(*musicFileLabel_,
                 musicFile.isEmpty() ? QString::fromLatin1(setup_text::NoMusicFile) : musicFile);

    // The fields' range rule sees the stored text first; the fallbacks are judged on that
    // text too, not on what the rule made of it.
    const std::string seconds = ReadSetting(key::Time4Pic2);
    secondPictureTimeField_->SetText(QString::fromUtf8(seconds));
    const double secondsNumber = LeadingNumber(seconds);
    if (seconds.empty() || secondsNumber < 0) {
        secondPictureTimeField_->SetText(NumberText(number_setting::Time4Pic2.setupFallback));
    } else if (secondsNumber == 0) {
        secondPictureTimeField_->SetText(QStringLiteral("0"));
    }
    const std::string sensitivity = ReadSetting(key::Sensitivity);
    sensitivityField_->SetText(QString::fromUtf8(sensitivity));
    const NumberSetting& sensitivitySetting = number_setting::Sensitivity;
    const double sensitivityNumber = LeadingNumber(sensitivity);
    if (sensitivityNumber < sensitivitySetting.lowest ||
        sensitivityNumber > sensitivitySetting.highest) {
        sensitivityField_->SetText(NumberText(sensitivitySetting.setupFallback));
    }

    // A pattern's path is shown as stored, not lower-cased as a chosen one is.
    const std::string colour = ReadSetting(key::Colour);
    if (const std::optional<QColor> backColour = ColourOfNumber(LeadingNumber(colour))) {
        SetPreviewBackColour(*backColour);
    }
    if (colour == "Pattern") {
        SetPreviewTextColour(Qt::white);
        SetPreviewBackColour(Qt::black);
        const QString pattern = ReadStoredPath(key::PatternFile);
        backgroundPreview_->setProperty(TagProperty, pattern);
        backgroundPreview_->setText(ShortenPath(pattern, setup_text::PreviewPathLimit));
    }

    // What is ignored, the log, and the buttons that depend on them.
    if (IsOn(ReadSetting(key::IgnoreMouse))) {
        ignoreMouseCheck_->setChecked(true);
    }
    if (IsOn(ReadSetting(key::IgnoreKeyboard))) {
        ignoreKeysCheck_->setChecked(true);
    }
    const bool keepLog = IsOn(ReadSetting(key::KeepLog));
    if (keepLog) {
        keepLogCheck_->setChecked(true);
    }
    if (!keepLog) {
        logOptionsButton_->setEnabled(false);
    }
    if (noMusicOption_->isChecked()) {
        chooseMusicFileButton_->setEnabled(false);
    }

    // What the settings held is no change; a first run's own choices are, so that leaving
    // it asks whether to save them.
    optionsChanged_ = false;
    if (firstRun) {
        bounceOption_->setChecked(true);
        speedField_->SetText(NumberText(number_setting::Speed.setupFallback));
    }
}

}  // namespace kestsss
