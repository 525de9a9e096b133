// The setup dialog's handlers: the coupling of dependent controls, the numeric fields, the
// file and colour choosers, the status help, the child windows and the menu. The ways out are
// in setup_dialog_exit.cpp.
#include "setup/setup_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <functional>

#include "settings/setting_table.h"
#include "setup/number_field.h"
#include "setup/setup_file_dialog.h"
#include "setup/setup_texts.h"
#include "setup/shorten_path.h"
#include "setup/status_texts.h"
#include "subdialogs/change_password_dialog.h"
#include "subdialogs/log_options_dialog.h"
#include "ui/help_access.h"
#include "ui/kit_controls.h"
#include "ui/three_d.h"

namespace kestsss {
namespace {

// When a coupling rule runs: on every change of a check box, or when an option is selected.
enum class CouplingTrigger { AnyChange, Selected };

// The control is given by the object name ConnectHandlers looks it up by, so renaming a control in
// the layout means changing it here too.
struct CouplingRule {
    const char* control;
    CouplingTrigger trigger;
    void (SetupDialog::*effect)();  // nothing: the change only counts as a change
};

struct NumericField {
    const char* field;
    const char* spin;
    const char* caption;  // whose status text a spin shows
};

constexpr std::array NumericFields{
    NumericField{"SpeedField", "SpeedSpin", "SpeedCaption"},
    NumericField{"SecondPictureTimeField", "SecondPictureTimeSpin", "SecondPictureTimeCaption"},
    NumericField{"SensitivityField", "SensitivitySpin", "SensitivityCaption"},
};

struct FileChooser {
    const char* button;
    const char* whenSelected;  // the option that must be selected; nothing: always
    const char* title;
    const char* filter;
    const char* target;
};

// The music button has two rows, told apart by the selected option. ChooseFileFor takes the first
// row that fits and stops, so a row without a condition must not come before another of the same
// button.
constexpr std::array FileChoosers{
    FileChooser{"ChoosePictureButton", nullptr, "Select Picture", setup_text::PictureFilter,
                "PictureLabel"},
    FileChooser{"ChooseSecondPictureButton", nullptr, "Select Second Picture",
                setup_text::PictureFilter, "SecondPictureLabel"},
    FileChooser{"ChooseSoundButton", nullptr, "Select WAV file", setup_text::SoundFilter,
                "SoundLabel"},
    FileChooser{"ChooseMusicFileButton", "MidiMusicOption", "Choose MIDI file",
                setup_text::MidiFilter, "MusicFileLabel"},
    FileChooser{"ChooseMusicFileButton", "WavMusicOption", "Choose WAV file",
                setup_text::MusicWaveFilter, "MusicFileLabel"},
};

QString Text(const char* text) {
    return QString::fromLatin1(text);
}

}  // namespace

// A choice number is the index into this table, so the order has to stay that of the choices. The
// entries are pointers to members, so one shared table serves whatever dialog it is applied to.
const SetupDialog::ChoiceOptions SetupDialog::MethodOptions = {
    &SetupDialog::horizontalOption_,  // method_choice::Horizontal
    &SetupDialog::verticalOption_,    // method_choice::Vertical
    &SetupDialog::randomOption_,      // method_choice::Random
    &SetupDialog::bounceOption_,      // method_choice::Bounce
};

const SetupDialog::ChoiceOptions SetupDialog::MusicOptions = {
    &SetupDialog::midiMusicOption_,  // music_choice::Midi
    &SetupDialog::cdAudioOption_,    // music_choice::CdAudio
    &SetupDialog::noMusicOption_,    // music_choice::NoMusic
    &SetupDialog::wavMusicOption_,   // music_choice::Other
};

// The choice must be a valid index into the options. Checking a button that was off fires toggled,
// so the coupling rules and the change mark run as for a click; LoadSetupOptions clears the mark
// once the stored values are in.
void SetupDialog::SelectChoice(const ChoiceOptions& options, int choice) {
    static_assert(std::tuple_size_v<ChoiceOptions> == MethodChoices.size() &&
                  std::tuple_size_v<ChoiceOptions> == MusicChoices.size());
    (this->*options[static_cast<std::size_t>(choice)])->setChecked(true);
}

int SetupDialog::SelectedChoice(const ChoiceOptions& options) const {
    for (std::size_t choice = 0; choice < options.size(); ++choice) {
        if ((this->*options[choice])->isChecked()) {
            return static_cast<int>(choice);
        }
    }
    return 0;  // one option of a group is always selected
}

// Finds many controls by object name, so it has to run after the layout has made and named them.
// It also has to come before LoadSetupOptions, which relies on the coupling rules running as it
// sets controls.
void SetupDialog::ConnectHandlers() {
    static const std::array CouplingRules{
        CouplingRule{"UseDefaultsCheck", CouplingTrigger::AnyChange,
                     &SetupDialog::UseDefaultsChanged},
        CouplingRule{"UsePasswordCheck", CouplingTrigger::AnyChange,
                     &SetupDialog::UsePasswordChanged},
        CouplingRule{"KeepLogCheck", CouplingTrigger::AnyChange, &SetupDialog::KeepLogChanged},
        CouplingRule{"IgnoreMouseCheck", CouplingTrigger::AnyChange,
                     &SetupDialog::IgnoreMouseChanged},
        CouplingRule{"IgnoreKeysCheck", CouplingTrigger::AnyChange,
                     &SetupDialog::IgnoreKeysChanged},
        CouplingRule{"MidiMusicOption", CouplingTrigger::Selected,
                     &SetupDialog::MusicFileOptionSelected},
        CouplingRule{"WavMusicOption", CouplingTrigger::Selected,
                     &SetupDialog::MusicFileOptionSelected},
        CouplingRule{"CdAudioOption", CouplingTrigger::Selected,
                     &SetupDialog::NoMusicFileOptionSelected},
        CouplingRule{"NoMusicOption", CouplingTrigger::Selected,
                     &SetupDialog::NoMusicFileOptionSelected},
        CouplingRule{"HorizontalOption", CouplingTrigger::Selected, nullptr},
        CouplingRule{"VerticalOption", CouplingTrigger::Selected, nullptr},
        CouplingRule{"RandomOption", CouplingTrigger::Selected, nullptr},
        CouplingRule{"BounceOption", CouplingTrigger::Selected, nullptr},
        CouplingRule{"MuteWavCheck", CouplingTrigger::AnyChange, nullptr},
    };
    for (const CouplingRule& rule : CouplingRules) {
        auto* control = findChild<QAbstractButton*>(QLatin1String(rule.control));
        // The toggled signal, unlike clicked, also fires when the program sets a control, so
        // loading, or one rule changing another box, runs the rules too.
        connect(control, &QAbstractButton::toggled, this, [this, rule](bool checked) {
            // Moving from one option to another toggles both; only the one now selected acts, so
            // the effect runs once.
            if (rule.trigger == CouplingTrigger::Selected && !checked) {
                return;
            }
            if (rule.effect != nullptr) {
                (this->*rule.effect)();
            }
            SetOptionsChanged();
        });
    }

    // Within each option group only the selected option is a tab stop.
    for (QRadioButton* option : findChildren<QRadioButton*>()) {
        const auto tabStopWhileSelected = [option](bool selected) {
            option->setFocusPolicy(selected ? Qt::StrongFocus : Qt::ClickFocus);
        };
        // The signal reports only changes, so the policy for the starting state is set by hand.
        tabStopWhileSelected(option->isChecked());
        connect(option, &QRadioButton::toggled, option, tabStopWhileSelected);
    }

    for (const NumericField& entry : NumericFields) {
        auto* field = findChild<NumberField*>(QLatin1String(entry.field));
        auto* spin = findChild<SpinButton*>(QLatin1String(entry.spin));
        const QString caption = QLatin1String(entry.caption);
        connect(field, &NumberField::Changed, this, &SetupDialog::SetOptionsChanged);
        // The pointers and the caption are captured by copy, because the loop's variables are gone
        // when the button is pressed.
        connect(spin, &SpinButton::SpinUp, this, [=, this] { Spin(*field, +1, caption); });
        connect(spin, &SpinButton::SpinDown, this, [=, this] { Spin(*field, -1, caption); });
    }

    // The names are listed here rather than taken from FileChoosers: its two music rows would
    // connect that button twice and run ChooseFileFor twice a click.
    for (const char* name : {"ChoosePictureButton", "ChooseSecondPictureButton",
                             "ChooseSoundButton", "ChooseMusicFileButton"}) {
        connect(findChild<QPushButton*>(QLatin1String(name)), &QPushButton::clicked, this,
                [this, name] { ChooseFileFor(QLatin1String(name)); });
    }

    const std::pair<QAbstractButton*, std::function<void()>> buttons[] = {
        {backgroundPictureButton_, [this] { BackgroundPictureButtonClick(); }},
        {backgroundColourButton_, [this] { BackgroundColourButtonClick(); }},
        {okayButton_, [this] { OkayButtonClick(); }},
        {cancelButton_, [this] { ConfirmSetupExit(SetupExitWay::CancelButton); }},
        {aboutButton_, [this] { ShowAboutBox(); }},
        {changePasswordButton_, [this] { OpenChangePasswordDialog(); }},
        {logOptionsButton_, [this] { OpenLogOptionsDialog(); }},
    };
    for (const auto& [button, handler] : buttons) {
        connect(button, &QAbstractButton::clicked, this, handler);
    }

    const std::pair<const char*, std::function<void()>> items[] = {
        {"SaveOptionsItem", [this] { SaveOptionsItemClick(); }},
        {"ExitItem", [this] { ConfirmSetupExit(SetupExitWay::ExitItem); }},
        {"ContentsItem", [] { ShowHelpContents(); }},
        {"SearchItem", [] { ShowHelpSearch(); }},
        {"HowToUseHelpItem", [] { ShowHelpOnHelp(); }},
        {"AboutItem", [this] { ShowAboutBox(); }},
    };
    for (const auto& [name, handler] : items) {
        connect(findChild<QAction*>(QLatin1String(name)), &QAction::triggered, this, handler);
    }

    SetHelpContext(*this, help_context::SetupDialog);
}

// --- Coupling rules -------------------------------------------------------------------------

void SetupDialog::UseDefaultsChanged() {
    const bool defaults = useDefaultsCheck_->isChecked();
    ShowFileName(*pictureLabel_,
                 Text(defaults ? setup_text::DefaultPicture : setup_text::NoPicture));
    ShowFileName(*secondPictureLabel_,
                 Text(defaults ? setup_text::DefaultSecondPicture : setup_text::NoSecondPicture));
    ShowFileName(*soundLabel_, Text(defaults ? setup_text::DefaultSound : setup_text::NoSound));
    for (QPushButton* chooser :
         {choosePictureButton_, chooseSecondPictureButton_, chooseSoundButton_}) {
        chooser->setEnabled(!defaults);
    }
}

void SetupDialog::UsePasswordChanged() {
    changePasswordButton_->setEnabled(usePasswordCheck_->isChecked());
}

// Runs only on a change, so LoadSetupOptions greys the button itself when the box stays unticked.
void SetupDialog::KeepLogChanged() {
    logOptionsButton_->setEnabled(keepLogCheck_->isChecked());
}

void SetupDialog::IgnoreMouseChanged() {
    // Mouse and keys are not ignored together; the box ticked last wins. Unticking the other one
    // runs IgnoreKeysChanged through toggled, which then finds a single tick and does nothing, so
    // the two rules do not chase each other.
    if (ignoreMouseCheck_->isChecked() && ignoreKeysCheck_->isChecked()) {
        ignoreKeysCheck_->setChecked(false);
    }
}

void SetupDialog::IgnoreKeysChanged() {
    if (ignoreMouseCheck_->isChecked() && ignoreKeysCheck_->isChecked()) {
        ignoreMouseCheck_->setChecked(false);
    }
}

// Leaves the label alone: switching between MIDI and WAV keeps the file name, while after CD audio
// or no music the label still shows NoMusicFile until a file is chosen.
void SetupDialog::MusicFileOptionSelected() {
    chooseMusicFileButton_->setEnabled(true);
}

void SetupDialog::NoMusicFileOptionSelected() {
    ShowFileName(*musicFileLabel_, Text(setup_text::NoMusicFile));
    chooseMusicFileButton_->setEnabled(false);
}

// --- Numeric fields -------------------------------------------------------------------------

void SetupDialog::Spin(NumberField& field, int step, const QString& captionName) {
    // SetText fires textChanged, and the field's range rule then corrects the value: in a field
    // with an upper bound of 20, a step up from 20 sets 21 and ends at 20.
    field.SetText(NumberText(field.Number() + step));
    SetOptionsChanged();
    // A caption without a status text empties the panel here, whereas ShowStatusText leaves the
    // last text standing.
    statusPanel_->setText(StatusTextOf(captionName).value_or(QString()));
}

// --- Choosers -------------------------------------------------------------------------------

void SetupDialog::ChooseFileFor(const QString& buttonName) {
    for (const FileChooser& chooser : FileChoosers) {
        // A row is passed over when it belongs to another button or its option is not selected. If
        // no row fits, the loop ends with no dialog and no change marked.
        if (buttonName != QLatin1String(chooser.button) ||
            (chooser.whenSelected != nullptr &&
             !findChild<QRadioButton*>(QLatin1String(chooser.whenSelected))->isChecked())) {
            continue;
        }
        const std::optional<QString> chosen =
            setupFileDialog_->ShowOpen(*this, Text(chooser.title), Text(chooser.filter));
        if (chosen) {
            ShowFileName(*findChild<QLabel*>(QLatin1String(chooser.target)), chosen->toLower());
        }
        // Reached with or without a chosen file: opening the chooser is enough to count as a
        // change, as with the two background buttons.
        SetOptionsChanged();
        return;
    }
}

void SetupDialog::ShowFileName(QLabel& label, const QString& name) {
    label.setText(name);
    label.setToolTip(name);
}

void SetupDialog::BackgroundPictureButtonClick() {
    SetOptionsChanged();
    const std::optional<QString> chosen = setupFileDialog_->ShowOpen(
        *this, Text(setup_text::BackgroundPictureTitle), Text(setup_text::PictureFilter));
    if (!chosen) {
        return;
    }
    const QString name = chosen->toLower();
    // Non-empty preview text puts SaveSetupOptions in pattern mode. The text is shortened for
    // display, so the property set next carries the whole path to be saved.
    backgroundPreview_->setText(ShortenPath(name, setup_text::PreviewPathLimit));
    backgroundPreview_->setProperty(TagProperty, name);
    SetPreviewTextColour(Qt::white);
    SetPreviewBackColour(Qt::black);
}

void SetupDialog::BackgroundColourButtonClick() {
    SetOptionsChanged();
    const std::optional<QColor> chosen =
        setupFileDialog_->ShowColor(*this, Text(setup_text::ColourTitle), PreviewBackColour());
    if (!chosen) {
        return;
    }
    SetPreviewBackColour(*chosen);
    // Emptying the text ends pattern mode, so the save writes the colour itself. The old path
    // stays in the property, but the save reads it only in pattern mode.
    backgroundPreview_->setText(QString());
}

// The preview's palette is where the chosen colour is kept: the save and the colour chooser's
// starting colour both come from here.
QColor SetupDialog::PreviewBackColour() const {
    return backgroundPreview_->palette().color(QPalette::Window);
}

void SetupDialog::SetPreviewBackColour(const QColor& colour) {
    // Changes one role of a copy, so the text colour in the same palette survives.
    QPalette colours = backgroundPreview_->palette();
    colours.setColor(QPalette::Window, colour);
    backgroundPreview_->setPalette(colours);
}

void SetupDialog::SetPreviewTextColour(const QColor& colour) {
    QPalette colours = backgroundPreview_->palette();
    colours.setColor(QPalette::WindowText, colour);
    backgroundPreview_->setPalette(colours);
}

// --- Status help, painting, keys ------------------------------------------------------------

namespace {
bool ByKeyboard(const QFocusEvent& focus) {
    return focus.reason() == Qt::TabFocusReason || focus.reason() == Qt::BacktabFocusReason ||
           focus.reason() == Qt::ShortcutFocusReason;
}
}  // namespace

void SetupDialog::ShowStatusText(const QObject& control) {
    if (const std::optional<QString> text = StatusTextOf(control.objectName())) {
        statusPanel_->setText(*text);
    }
}

// Returning true ends an event here, false lets it reach the widget. This method itself ends only
// F1 in the open file menu and pointer moves over an enabled control with no button down; focus
// events are noted and passed on. Watched objects that report pointer moves must be widgets, as
// that branch casts them to QWidget.
bool SetupDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fileMenu_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        // The open menu has the keyboard, so the window's own F1 does not see this key.
        ShowHelpContext(help_context::FileMenu);
        return true;
    }
    // A disabled control reports no pointer movement, as in the old kit.
    if (event->type() == QEvent::MouseMove && watched != fileMenu_ &&
        static_cast<QWidget*>(watched)->isEnabled()) {
        ShowStatusText(*watched);
        // A pointer move that no button drags ends here, so that the frame behind an
        // option does not put its own text over the option's.
        return static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton;
    }
    // Reached by the keyboard, a control explains itself as it does under the pointer.
    // Moved by the keyboard from one control to another, the focus makes the control it
    // reaches explain itself, as the pointer does.
    if (event->type() == QEvent::FocusOut) {
        // The control losing the focus gets its event first, so the flag is set before the
        // matching FocusIn is judged. Both must come from the keyboard; focus that returns because
        // the window is activated brings no text.
        focusMovedByKeys_ = ByKeyboard(*static_cast<QFocusEvent*>(event));
    } else if (event->type() == QEvent::FocusIn && focusMovedByKeys_ &&
               ByKeyboard(*static_cast<QFocusEvent*>(event))) {
        ShowStatusText(*watched);
    }
    return QDialog::eventFilter(watched, event);
}

void SetupDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    Paint3DControls(*this, 1, 0);
}

// --- Child windows --------------------------------------------------------------------------

void SetupDialog::OpenChildDialog(QWidget& child, ChildFocus focus) {
    // The children share setup's old look, grey buttons included; a widget's style is its
    // own, so each control gets it too.
    QPalette colours = child.palette();
    colours.setColor(QPalette::Button, palette().color(QPalette::Button));
    child.setPalette(colours);
    // A widget does not own the style set on it, so setup's style must outlive the child.
    child.setStyle(style());
    // Reaches only controls that exist by now, so a child has to have built its contents before
    // this call.
    for (QWidget* control : child.findChildren<QWidget*>()) {
        control->setStyle(style());
    }
    // Shown last, so that the child first appears in its final look.
    ShowChildDialog(*this, child, focus);
}

void SetupDialog::OpenChangePasswordDialog() {
    // Each opening makes a fresh dialog; it deletes itself when it closes.
    OpenChildDialog(*new ChangePasswordDialog(*this), ChildFocus::Given);
}

void SetupDialog::OpenLogOptionsDialog() {
    OpenChildDialog(*new LogOptionsDialog(*this), ChildFocus::Given);
}

void SetupDialog::ShowAboutBox() {
    // The box hidden by its button comes back as it was; one closed by the window manager
    // is made anew.
    OpenChildDialog(AboutBoxToShow(aboutBox_, *this), ChildFocus::NotGiven);
}

}  // namespace kestsss
