// The setup dialog's window and controls as designed: places in twips, kinds, initial texts,
// stacking and tab order, the separator lines and the menu. Its handlers are in
// setup_dialog.cpp and setup_dialog_exit.cpp, its opening in load_setup_options.cpp, its save in
// save_setup_options.cpp.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include "resources/icons.h"
#include "settings/setting_table.h"
#include "setup/number_field.h"
#include "setup/setup_dialog.h"
#include "setup/setup_file_dialog.h"
#include "setup/status_texts.h"
#include "ui/dialog_font.h"
#include "ui/dialog_look.h"
#include "ui/kit_controls.h"
#include "ui/three_d.h"
#include "ui/twips_place.h"

namespace kestsss {
namespace {

// Builds the window once, in the constructor: the menu comes first because its height decides
// where the page begins, then the controls, their starting states, the tab order, the status-help
// hooks and the accessible names, with the handlers connected last. The layout struct is a
// short-lived helper that writes the control pointers straight into the dialog's private members,
// so the later steps depend on the earlier ones having filled them. Places on the page are
// measured in twips from below the menu bar, while those of the radio buttons are measured from
// their frame.
constexpr int ClientWidthTwips = 9000;
// Height of the page without the menu bar, which the constructor adds on top. The status panel
// closes the page exactly: it starts at 5625 and is 375 high, which makes 6000.
constexpr int ClientHeightTwips = 6000;
constexpr char NoThreeDTag[] = "no 3d";
constexpr int PreviewMargin = 3;  // pixels kept clear of text inside the preview's edges

// The separator lines, in twips from one end to the other.
struct TwipsLine {
    // Both ends are page coordinates, so the menu offset is still to be added to the y values when
    // the line is made.
    int x1, y1, x2, y2;
};
constexpr TwipsLine SeparatorLines[] = {
    {5280, 0, 5280, 4920},     // the left half from the right half
    {0, 4920, 9000, 4920},     // the options from the row of Okay, Cancel and About
    {0, 2640, 5280, 2640},     // the files from the speed row
    {0, 3480, 5280, 3480},     // the speed row from the background
    {5280, 1320, 9000, 1320},  // the animation method from the music
};

}  // namespace

// Makes the controls for the dialog; `top` is where the client area starts below the menu.
struct SetupDialogLayout {
    // Borrowed for the length of the constructor. The dialog names this struct a friend, which is
    // what lets it assign the private control pointers.
    SetupDialog& dialog;
    // In pixels, unlike the places. It is read at the moment a place is converted, so it must hold
    // its final value before the first control is made; changing it later moves nothing.
    int top;

    // For direct children of the dialog, whose coordinates start at the window's top edge, where
    // the menu bar lies.
    QRect Place(const TwipsPlace& place) const { return place.Pixels().translated(0, top); }
    // For children of a group box, which Qt places relative to the box. The menu offset is already
    // in the frame's own position, and adding it again would push the options down.
    // MidiMusicOption at (120, 240) in a frame at (5400, 1680) therefore appears at (5520, 1920)
    // on the page.
    static QRect PlaceInFrame(const TwipsPlace& place) { return place.Pixels(); }
    template <typename Control>
    Control* Named(Control* control, const char* name, const QRect& place) const {
        // The name is more than a label for debugging: WatchPointerOverControls looks up the
        // status text by it, so a renamed control needs its entry there renamed too.
        control->setObjectName(QLatin1String(name));
        control->setGeometry(place);
        return control;
    }
    QLabel* Label(const char* name, const char* text, const TwipsPlace& place) const {
        return Named(new QLabel(QString::fromLatin1(text), &dialog), name, Place(place));
    }
    QLabel* FileNameLabel(const char* name, const char* text, const TwipsPlace& place,
                          const char* tag = NoThreeDTag) const {
        QLabel* label = Label(name, text, place);
        label->setProperty(TagProperty, QString::fromLatin1(tag));
        // Starts the tool tip off equal to the visible text; ShowFileName takes over once a file
        // name is to be shown.
        label->setToolTip(label->text());
        return label;
    }
    QPushButton* Button(const char* name, const char* text, const TwipsPlace& place) const {
        return Named(new QPushButton(QString::fromLatin1(text), &dialog), name, Place(place));
    }
    QCheckBox* Check(const char* name, const char* text, const TwipsPlace& place) const {
        return Named(new QCheckBox(QString::fromLatin1(text), &dialog), name, Place(place));
    }
    QGroupBox* Frame(const char* name, const char* text, const TwipsPlace& place) const {
        return Named(new QGroupBox(QString::fromLatin1(text), &dialog), name, Place(place));
    }
    static QRadioButton* Option(QGroupBox* frame, const char* name, const char* text,
                                const TwipsPlace& place) {
        // The frame, not the dialog, is the parent. Qt makes radio buttons with the same parent
        // exclude each other, so this keeps the animation method and the music as two independent
        // choices.
        auto* option = new QRadioButton(QString::fromLatin1(text), frame);
        option->setObjectName(QLatin1String(name));
        option->setGeometry(PlaceInFrame(place));
        return option;
    }
    NumberField* Field(const char* name, const SettingRow& row, const TwipsPlace& place) const {
        // The limits come from the row of the settings table, so the range that ConfirmSetupExit
        // checks through Lower() and Upper() has its source there and not in this layout.
        auto* field = Named(new NumberField(row.lowest, row.highest, &dialog), name, Place(place));
        // Gives the field a number to hold until the stored settings are loaded into it.
        field->SetText(QStringLiteral("1"));
        return field;
    }
    SpinButton* Spin(const char* name, const TwipsPlace& place) const {
        return Named(new SpinButton(&dialog), name, Place(place));
    }

    void MakeLines() const {
        for (const TwipsLine& line : SeparatorLines) {
            // Only the y values are shifted by the menu height; the menu bar takes no room at the
            // side. The line objects are handed the dialog and no pointer to them is kept here.
            new LineControl({TwipsToPixels(line.x1), top + TwipsToPixels(line.y1)},
                            {TwipsToPixels(line.x2), top + TwipsToPixels(line.y2)}, &dialog);
        }
    }

    // From the bottom of the stacking order up: a control made later lies over those made
    // before it. The separator lines are drawn on the window itself, under every control.
    void MakeControls() const {
        SetupDialog& d = dialog;
        MakeLines();
        d.speedCaption_ = Label("SpeedCaption", "Speed of animation", {1200, 2760, 1695, 255});
        d.pictureLabel_ = FileNameLabel("PictureLabel", "There isn't a picture selected",
                                        {120, 120, 5055, 255}, "No 3d");
        d.secondPictureLabel_ = FileNameLabel(
            "SecondPictureLabel", "There isn't a second picture selected", {120, 840, 5055, 255});
        d.soundLabel_ = FileNameLabel("SoundLabel", "There isn't a sound file selected",
                                      {120, 1560, 5055, 255});
        d.secondPictureTimeCaption_ =
            Label("SecondPictureTimeCaption", "Seconds to wait", {3360, 3120, 1455, 255});
        d.backgroundCaption_ =
            Label("BackgroundCaption", "Current colour or picture:", {120, 3600, 2295, 255});
        d.backgroundPreview_ = Label("BackgroundPreview", "", {120, 3960, 2775, 855});
        d.musicFileLabel_ =
            FileNameLabel("MusicFileLabel", "No file selected", {5400, 1440, 3495, 255});
        d.sensitivityCaption_ = Label("SensitivityCaption", "Sensitivity", {4200, 2760, 975, 255});
        // The two Ignore check boxes belong to the dialog and not to this frame, so they use page
        // coordinates and merely lie inside its area. The frame has to be made before them, or it
        // would cover them and take their clicks.
        d.ignoreFrame_ = Frame("IgnoreFrame", "Ignore...", {5400, 3360, 3495, 615});

        // A frame must exist before its options, which take it as their parent.
        d.musicFrame_ = Frame("MusicFrame", "Background Music", {5400, 1680, 3495, 975});
        d.midiMusicOption_ =
            Option(d.musicFrame_, "MidiMusicOption", "MIDI music", {120, 240, 1455, 255});
        d.cdAudioOption_ =
            Option(d.musicFrame_, "CdAudioOption", "CD Audio", {2040, 240, 1335, 255});
        d.noMusicOption_ = Option(d.musicFrame_, "NoMusicOption", "None", {120, 600, 1455, 255});
        d.wavMusicOption_ = Option(d.musicFrame_, "WavMusicOption", "WAV", {2040, 600, 1335, 255});

        d.okayButton_ = Button("OkayButton", "Okay", {120, 5040, 2775, 495});
        d.aboutButton_ = Button("AboutButton", "About...", {6120, 5040, 2775, 495});
        d.cancelButton_ = Button("CancelButton", "Cancel", {3120, 5040, 2775, 495});
        d.choosePictureButton_ =
            Button("ChoosePictureButton", "Choose Picture...", {120, 360, 5055, 375});
        d.speedField_ = Field("SpeedField", setting::Speed, {120, 2760, 975, 285});
        // Lies over the right end of its field: the field runs from 120 to 1095 and the spin
        // button from 840 to 1095. It must therefore be made after the field, and the same holds
        // for the other two pairs.
        d.speedSpin_ = Spin("SpeedSpin", {840, 2760, 255, 285});
        d.statusPanel_ = Named(new Panel3D(QString::fromLatin1(WelcomeStatus), &dialog),
                               "StatusPanel", Place({0, 5625, 9000, 375}));
        d.useDefaultsCheck_ =
            Check("UseDefaultsCheck", "Use the default pictures and sound (the neon face)",
                  {120, 2280, 5055, 255});
        d.usePasswordCheck_ = Check("UsePasswordCheck", "Use Password", {5520, 4080, 1575, 255});
        d.changePasswordButton_ =
            Button("ChangePasswordButton", "Change Password...", {5400, 4440, 1935, 375});
        d.chooseSecondPictureButton_ = Button(
            "ChooseSecondPictureButton", "Choose \"Second\" Picture...", {120, 1080, 5055, 375});
        d.chooseSoundButton_ =
            Button("ChooseSoundButton", "Choose Sound...", {120, 1800, 5055, 375});
        d.muteWavCheck_ = Check("MuteWavCheck", "Mute WAV", {480, 3120, 1215, 255});

        d.methodFrame_ = Frame("MethodFrame", "Animation Method", {5400, 120, 3495, 1095});
        d.horizontalOption_ =
            Option(d.methodFrame_, "HorizontalOption", "Horizontal", {120, 240, 1095, 375});
        d.verticalOption_ =
            Option(d.methodFrame_, "VerticalOption", "Vertical", {2040, 240, 1095, 375});
        d.randomOption_ = Option(d.methodFrame_, "RandomOption", "Random", {120, 600, 1095, 375});
        d.bounceOption_ = Option(d.methodFrame_, "BounceOption", "Bounce", {2040, 600, 1095, 375});

        d.secondPictureTimeField_ =
            Field("SecondPictureTimeField", setting::Time4Pic2, {2280, 3120, 975, 285});
        d.backgroundColourButton_ =
            Button("BackgroundColourButton", "Background Colour...", {3000, 4320, 2175, 495});
        d.chooseMusicFileButton_ = Button(
            "ChooseMusicFileButton", "Choose the file for the above...", {5400, 2760, 3495, 495});
        d.ignoreMouseCheck_ = Check("IgnoreMouseCheck", "Ignore Mouse", {5520, 3600, 1455, 255});
        d.ignoreKeysCheck_ = Check("IgnoreKeysCheck", "Ignore Keys", {7440, 3600, 1335, 255});
        // Ends at 3255 together with its field, which starts at 2280 and is 975 wide. Moving or
        // resizing one means moving the other.
        d.secondPictureTimeSpin_ = Spin("SecondPictureTimeSpin", {3000, 3120, 255, 285});
        d.backgroundPictureButton_ =
            Button("BackgroundPictureButton", "Background Picture...", {3000, 3600, 2175, 495});
        d.keepLogCheck_ = Check("KeepLogCheck", "Keep Log", {7440, 4080, 1215, 255});
        d.logOptionsButton_ = Button("LogOptionsButton", "Log options...", {7440, 4440, 1455, 375});
        d.sensitivityField_ =
            Field("SensitivityField", setting::Sensitivity, {3120, 2760, 975, 285});
        // Shares its right edge, 4095, with the sensitivity field made just before it.
        d.sensitivitySpin_ = Spin("SensitivitySpin", {3840, 2760, 255, 285});
    }

    // Needs all the controls to exist, and runs before ConnectHandlers so that selecting the first
    // options calls no handler and does not mark the options as changed.
    void SetInitialStates() const {
        SetupDialog& d = dialog;
        // The choices the setup dialog shows where the settings name none.
        d.SelectChoice(SetupDialog::MethodOptions, setting::Method.setup.value);
        d.SelectChoice(SetupDialog::MusicOptions, setting::BackgroundMusic.setup.value);
        // Agrees with the Use Password box, which starts unticked.
        d.changePasswordButton_->setEnabled(false);
        // Enter presses Okay unless another push button has the focus; in a dialog, Qt lets a
        // focused push button take over as the default.
        d.okayButton_->setDefault(true);

        QPalette preview = d.backgroundPreview_->palette();
        preview.setColor(QPalette::Window, Qt::black);
        preview.setColor(QPalette::WindowText, Qt::white);
        d.backgroundPreview_->setPalette(preview);
        // A label does not paint its own background unless told to, so without this the black set
        // above would not show.
        d.backgroundPreview_->setAutoFillBackground(true);
        // The whole path a picture's name can be (35 characters) fits its four lines, broken
        // where a line is full.
        d.backgroundPreview_->setFont(platform::DialogFont());
        d.backgroundPreview_->setWordWrap(true);
        // The margin is taken off on each side. At 15 twips to a pixel the preview is 185 by 57
        // pixels, which leaves 179 by 51 for the text.
        d.backgroundPreview_->setMargin(PreviewMargin);
    }

    void SetTabOrder() const {
        SetupDialog& d = dialog;
        // The sequence of this array is the tab order, independent of the stacking order in which
        // the controls were made. A new control that should be reached by Tab at a definite place
        // has to be added here; the spin buttons are not listed.
        QWidget* const order[] = {
            d.okayButton_,
            d.cancelButton_,
            d.aboutButton_,
            d.choosePictureButton_,
            d.chooseSecondPictureButton_,
            d.chooseSoundButton_,
            d.useDefaultsCheck_,
            d.speedField_,
            d.sensitivityField_,
            d.muteWavCheck_,
            d.secondPictureTimeField_,
            d.backgroundPictureButton_,
            d.backgroundColourButton_,
            d.horizontalOption_,
            d.verticalOption_,
            d.randomOption_,
            d.bounceOption_,
            d.midiMusicOption_,
            d.cdAudioOption_,
            d.noMusicOption_,
            d.wavMusicOption_,
            d.chooseMusicFileButton_,
            d.ignoreMouseCheck_,
            d.ignoreKeysCheck_,
            d.usePasswordCheck_,
            d.keepLogCheck_,
            d.changePasswordButton_,
            d.logOptionsButton_,
        };
        // Each call puts the second control right after the first, so the pairs have to be linked
        // from front to back. Stopping at i + 1 keeps the last pair inside the array: 28 controls
        // give 27 pairs.
        for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
            QWidget::setTabOrder(order[i], order[i + 1]);
        }
        // Closes the ring by placing Okay after the log options button, so that Tab goes round to
        // the start again.
        QWidget::setTabOrder(order[std::size(order) - 1], order[0]);
    }

    // Every control with a status text reports the pointer moving over it and the keyboard
    // focus coming to it; a screen reader reads the text as the control's description.
    void WatchPointerOverControls() const {
        // The search is recursive, so it also reaches the radio buttons inside the frames. It
        // finds only what already exists; a control made after this step would get no status help.
        for (QWidget* control : dialog.findChildren<QWidget*>()) {
            // Controls without a status text, such as plain captions may be, yield no value and
            // are left untouched.
            if (const std::optional<QString> status = StatusTextOf(control->objectName())) {
                // Without tracking, Qt sends move events only while a mouse button is held down.
                control->setMouseTracking(true);
                // From here on the control's events pass through SetupDialog::eventFilter before
                // the control sees them.
                control->installEventFilter(&dialog);
                control->setAccessibleDescription(*status);
            }
        }
    }

    // The names a screen reader gives the controls without a text of their own: a field
    // and its spin button take the caption beside them, the preview its caption above.
    void NameUnlabelledControls() const {
        SetupDialog& d = dialog;
        const struct {
            QLabel* caption;
            NumberField* field;
            SpinButton* spin;
        } numbers[] = {
            {d.speedCaption_, d.speedField_, d.speedSpin_},
            {d.sensitivityCaption_, d.sensitivityField_, d.sensitivitySpin_},
            {d.secondPictureTimeCaption_, d.secondPictureTimeField_, d.secondPictureTimeSpin_},
        };
        for (const auto& [caption, field, spin] : numbers) {
            // Qt's accessibility support names a field after the label it is the buddy of. The
            // spin button cannot share that link, since a label has a single buddy, so it gets the
            // caption's text as a copy.
            caption->setBuddy(field);
            spin->setAccessibleName(caption->text());
        }
        d.backgroundPreview_->setAccessibleName(d.backgroundCaption_->text());
    }

    void MakeMenu() const {
        SetupDialog& d = dialog;
        // Only a child of the dialog, not handed to a window layout, so the constructor has to
        // size and place it itself.
        d.menuBar_ = new QMenuBar(&dialog);
        d.menuBar_->setObjectName(QStringLiteral("MenuBar"));
        d.fileMenu_ = d.menuBar_->addMenu(QStringLiteral("&File"));
        d.fileMenu_->setObjectName(QStringLiteral("FileMenu"));
        // Lets the dialog's eventFilter see the events of the File menu as well as those of the
        // controls.
        d.fileMenu_->installEventFilter(&dialog);
        AddItem(d.fileMenu_, "SaveOptionsItem", "&Save Options", Qt::CTRL | Qt::Key_S);
        d.fileMenu_->addSeparator();
        AddItem(d.fileMenu_, "ExitItem", "E&xit", Qt::CTRL | Qt::Key_X);
        QMenu* help = d.menuBar_->addMenu(QStringLiteral("&Help"));
        help->setObjectName(QStringLiteral("HelpMenu"));
        AddItem(help, "ContentsItem", "&Contents", Qt::CTRL | Qt::Key_F1);
        AddItem(help, "SearchItem", "&Search", Qt::SHIFT | Qt::Key_F1);
        // An empty key sequence leaves the item without a shortcut.
        AddItem(help, "HowToUseHelpItem", "How to Use Help", {});
        help->addSeparator();
        AddItem(help, "AboutItem", "&About...", Qt::CTRL | Qt::SHIFT | Qt::Key_F1);
    }

    static void AddItem(QMenu* menu, const char* name, const char* text,
                        const QKeySequence& shortcut) {
        QAction* item = menu->addAction(QString::fromLatin1(text));
        // The item's pointer is not kept in a member, so the object name is what identifies it
        // afterwards.
        item->setObjectName(QLatin1String(name));
        item->setShortcut(shortcut);
    }
};

// A top-level window without a parent. With CustomizeWindowHint the title bar gets just the parts
// listed: a system menu, minimise and close, but no maximise button, in keeping with the fixed
// size.
SetupDialog::SetupDialog()
    : QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      setupFileDialog_(std::make_unique<SetupFileDialog>()) {
    setObjectName(QStringLiteral("SetupDialog"));
    setWindowTitle(QString::fromLatin1(SetupCaption));
    setWindowIcon(QIcon(QPixmap::fromImage(ProgramIcon())));
    // The program's look (style, grey palette, the 8-point dialog font the page is laid out
    // for) is the application's, for this page and every box it opens.
    GiveDialogLook(*this);

    // The offset is a placeholder while the menu is made, which uses no places. The real value can
    // be asked for only once the menu bar has its items.
    SetupDialogLayout layout{*this, 0};
    layout.MakeMenu();
    // The menu bar keeps itself as wide as the window, at its height for that width.
    layout.top = menuBar_->heightForWidth(TwipsToPixels(ClientWidthTwips));
    menuBar_->setGeometry(0, 0, TwipsToPixels(ClientWidthTwips), layout.top);
    // The menu height is added to the page height, so a taller menu bar enlarges the window and
    // does not cut off the status panel at the bottom.
    setFixedSize(TwipsToPixels(ClientWidthTwips), layout.top + TwipsToPixels(ClientHeightTwips));

    // From this call on the order matters: the steps below use the pointers it stores and would
    // meet null ones if moved above it.
    layout.MakeControls();
    layout.SetInitialStates();
    layout.SetTabOrder();
    layout.WatchPointerOverControls();
    layout.NameUnlabelledControls();
    // Comes after the initial states so that the signals they cause reach no handler.
    ConnectHandlers();
    okayButton_->setFocus();
}

// Defined here because the header only declares SetupFileDialog, and the unique_ptr that owns one
// needs the complete type to delete it.
SetupDialog::~SetupDialog() = default;

}  // namespace kestsss
