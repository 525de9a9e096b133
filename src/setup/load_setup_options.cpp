// The setup dialog's opening: every control filled from the settings before the window
// shows. The order matters: setting a control runs its coupling rules, so a later control
// can undo what an earlier one did (with both ignore flags stored, only the keys' stays).
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "common/window_helpers.h"
#include "settings/setting_table.h"
#include "setup/number_field.h"
#include "setup/setup_dialog.h"
#include "setup/setup_texts.h"
#include "setup/shorten_path.h"
#include "ui/help_access.h"
#include "ui/three_d.h"

namespace kestsss {
namespace {

constexpr double LargeNumber = 1e6;

// The fields' range rule sees the stored text first; the setup dialog's fallback is judged on
// that text too, not on what the rule made of it. Whether the fallback shows.
bool ShowStoredNumber(NumberField& field, const SettingRow& row, const std::string& stored) {
    field.SetText(QString::fromUtf8(stored));
    const std::optional<int> fallback = FallbackFor(row, stored, Reader::Setup);
    if (fallback) {
        field.SetText(NumberText(*fallback));
    }
    return fallback.has_value();
}

bool FlagIsOn(const SettingRow& row) {
    return IsFlagOn(ReadSetting(row));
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
    const std::string speed = ReadSetting(setting::Speed);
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
    const QString picture = ReadStoredPath(setting::Picture.key);
    if (picture.isEmpty()) {
        useDefaultsCheck_->setChecked(true);
    } else {
        ShowFileName(*pictureLabel_, picture);
    }
    if (ShowsLockChecked(ReadSetting(setting::PWProtected))) {
        usePasswordCheck_->setChecked(true);
    }
    if (const QString picture2 = ReadStoredPath(setting::Picture2.key); !picture2.isEmpty()) {
        ShowFileName(*secondPictureLabel_, picture2);
    }
    if (const QString sound = ReadStoredPath(setting::Sound.key); !sound.isEmpty()) {
        ShowFileName(*soundLabel_, sound);
    }
    if (FlagIsOn(setting::Mute)) {
        muteWavCheck_->setChecked(true);
    }

    // Text that names no choice shows the setup's fallback, the choice the layout made.
    SelectChoice(MethodOptions,
                 ChoiceOr(setting::Method, ReadSetting(setting::Method), Reader::Setup));
    SelectChoice(MusicOptions, ChoiceOr(setting::BackgroundMusic,
                                        ReadSetting(setting::BackgroundMusic), Reader::Setup));

    const QString musicFile = ReadStoredPath(setting::BackgroundMusicFile.key);
    ShowFileName(*musicFileLabel_,
                 musicFile.isEmpty() ? QString::fromLatin1(setup_text::NoMusicFile) : musicFile);

    // Seconds that read as 0 show as "0".
    const std::string seconds = ReadSetting(setting::Time4Pic2);
    if (!ShowStoredNumber(*secondPictureTimeField_, setting::Time4Pic2, seconds) &&
        LeadingNumber(seconds) == 0) {
        secondPictureTimeField_->SetText(QStringLiteral("0"));
    }
    ShowStoredNumber(*sensitivityField_, setting::Sensitivity, ReadSetting(setting::Sensitivity));

    // A pattern's path is shown as stored, not lower-cased as a chosen one is.
    const std::string colour = ReadSetting(setting::Colour);
    if (const std::optional<Rgb> backColour = ColourOf(colour, Reader::Setup)) {
        SetPreviewBackColour(QColor(backColour->red, backColour->green, backColour->blue));
    }
    if (IsPatternColour(colour)) {
        SetPreviewTextColour(Qt::white);
        SetPreviewBackColour(Qt::black);
        const QString pattern = ReadStoredPath(setting::PatternFile.key);
        backgroundPreview_->setProperty(TagProperty, pattern);
        backgroundPreview_->setText(ShortenPath(pattern, setup_text::PreviewPathLimit));
    }

    // What is ignored, the log, and the buttons that depend on them.
    if (FlagIsOn(setting::IgnoreMouse)) {
        ignoreMouseCheck_->setChecked(true);
    }
    if (FlagIsOn(setting::IgnoreKeyboard)) {
        ignoreKeysCheck_->setChecked(true);
    }
    const bool keepLog = FlagIsOn(setting::KeepLog);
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
    // it asks whether to save them. It shows the method the saver takes for a missing one.
    optionsChanged_ = false;
    if (firstRun) {
        SelectChoice(MethodOptions, setting::Method.saver.value);
        speedField_->SetText(NumberText(NumberOr(setting::Speed, speed, Reader::Setup)));
    }
}

}  // namespace kestsss
