// The setup dialog: every option of the saver on one fixed page, a menu, and a status panel
// that explains the control under the pointer. It is the one window of setup mode and ends
// the program itself on each of its ways out.
#pragma once

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "about/about_box.h"
#include "ui/child_dialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;

namespace kestsss {

class NumberField;
class Panel3D;
class SetupFileDialog;
class SpinButton;

inline constexpr char SetupCaption[] = "Kest's Screen Saver I v1.01";

// The three ways out that ask before they leave.
enum class SetupExitWay { CancelButton, ExitItem, CloseCommand };

// What a save left behind: saved, or the reason (errno) the settings file refused a write.
struct SaveOutcome {
    bool saved = true;
    int error = 0;
};

class SetupDialog : public QDialog {
    Q_OBJECT

  public:
    SetupDialog();
    ~SetupDialog() override;

    // Fills the controls from the settings; runs once, before the window is shown. On a
    // first run it shows the first-run message box first.
    void LoadSetupOptions();
    // Writes every option from the controls to the settings in one replacement of the file:
    // when the file refuses it, the file stays as it was.
    SaveOutcome SaveSetupOptions();

    bool OptionsChanged() const { return optionsChanged_; }

    // The ways out. Each ends the program, or returns with the dialog still open.
    void OkayButtonClick();
    void ConfirmSetupExit(SetupExitWay way);

    // Menu items that stay in the dialog.
    void SaveOptionsItemClick();

    // Shows `child` as an ordinary window and disables this dialog until the child, on its
    // way out, gives it back (ui/child_dialog.h). Changes no option.
    void OpenChildDialog(QWidget& child, ChildFocus focus);
    // The child windows, each opened through OpenChildDialog; the About box without being
    // given the focus.
    void OpenChangePasswordDialog();
    void OpenLogOptionsDialog();
    void ShowAboutBox();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Esc presses the Cancel button.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend struct SetupDialogLayout;

    // Wires the controls and menu items to their handlers, by the tables of
    // setup_dialog.cpp.
    void ConnectHandlers();

    // Coupling rules.
    void UseDefaultsChanged();
    void UsePasswordChanged();
    void KeepLogChanged();
    void IgnoreMouseChanged();
    void IgnoreKeysChanged();
    void MusicFileOptionSelected();
    void NoMusicFileOptionSelected();
    void SetOptionsChanged() { optionsChanged_ = true; }

    // Numeric fields: an arrow of a field's spin button.
    void Spin(NumberField& field, int step, const QString& captionName);

    // Choosers.
    void ChooseFileFor(const QString& buttonName);
    void BackgroundPictureButtonClick();
    void BackgroundColourButtonClick();
    // A file-name label shows as much of a long path as fits; its tool tip the whole.
    static void ShowFileName(QLabel& label, const QString& name);

    // Status help.
    void ShowStatusText(const QObject& control);

    // Shows the reason a save failed; whether the options were saved.
    bool SaveOrReport();
    [[noreturn]] void EndSetup();

    // Settings as read when the dialog opened, for the values that are paths: what the
    // control showed and the bytes that were stored, written back unchanged when the
    // control still shows them.
    struct StoredPath {
        QString shown;
        std::string bytes;
    };
    QString ReadStoredPath(std::string_view key);
    std::string PathToWrite(std::string_view key, const QString& text) const;

    QColor PreviewBackColour() const;
    void SetPreviewBackColour(const QColor& colour);
    void SetPreviewTextColour(const QColor& colour);

    // The options of a group, by the index of their choice in the settings table.
    using ChoiceOptions = std::array<QRadioButton * SetupDialog::*, 4>;
    static const ChoiceOptions MethodOptions;
    static const ChoiceOptions MusicOptions;
    void SelectChoice(const ChoiceOptions& options, int choice);
    // The index of the selected option of a group.
    int SelectedChoice(const ChoiceOptions& options) const;

    bool optionsChanged_ = false;
    // The focus left a control by Tab, Shift+Tab or a shortcut. The window's first focus,
    // which Qt also gives "by Tab", leaves no control: "Welcome!" stays.
    bool focusMovedByKeys_ = false;

    QPointer<AboutBox> aboutBox_;  // shown or hidden, until its close command discards it
    std::map<std::string_view, StoredPath> storedPaths_;
    std::unique_ptr<SetupFileDialog> setupFileDialog_;

    QMenuBar* menuBar_ = nullptr;
    QMenu* fileMenu_ = nullptr;

    SpinButton* sensitivitySpin_ = nullptr;
    NumberField* sensitivityField_ = nullptr;
    QPushButton* logOptionsButton_ = nullptr;
    QCheckBox* keepLogCheck_ = nullptr;
    QPushButton* backgroundPictureButton_ = nullptr;
    SpinButton* secondPictureTimeSpin_ = nullptr;
    QCheckBox* ignoreKeysCheck_ = nullptr;
    QCheckBox* ignoreMouseCheck_ = nullptr;
    QPushButton* chooseMusicFileButton_ = nullptr;
    QPushButton* backgroundColourButton_ = nullptr;
    NumberField* secondPictureTimeField_ = nullptr;
    QGroupBox* methodFrame_ = nullptr;
    QRadioButton* bounceOption_ = nullptr;
    QRadioButton* randomOption_ = nullptr;
    QRadioButton* verticalOption_ = nullptr;
    QRadioButton* horizontalOption_ = nullptr;
    QCheckBox* muteWavCheck_ = nullptr;
    QPushButton* chooseSoundButton_ = nullptr;
    QPushButton* chooseSecondPictureButton_ = nullptr;
    QPushButton* changePasswordButton_ = nullptr;
    QCheckBox* usePasswordCheck_ = nullptr;
    QCheckBox* useDefaultsCheck_ = nullptr;
    Panel3D* statusPanel_ = nullptr;
    SpinButton* speedSpin_ = nullptr;
    NumberField* speedField_ = nullptr;
    QPushButton* choosePictureButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* aboutButton_ = nullptr;
    QPushButton* okayButton_ = nullptr;
    QGroupBox* musicFrame_ = nullptr;
    QRadioButton* wavMusicOption_ = nullptr;
    QRadioButton* noMusicOption_ = nullptr;
    QRadioButton* cdAudioOption_ = nullptr;
    QRadioButton* midiMusicOption_ = nullptr;
    QGroupBox* ignoreFrame_ = nullptr;
    QLabel* sensitivityCaption_ = nullptr;
    QLabel* musicFileLabel_ = nullptr;
    QLabel* backgroundPreview_ = nullptr;
    QLabel* backgroundCaption_ = nullptr;
    QLabel* secondPictureTimeCaption_ = nullptr;
    QLabel* soundLabel_ = nullptr;
    QLabel* secondPictureLabel_ = nullptr;
    QLabel* pictureLabel_ = nullptr;
    QLabel* speedCaption_ = nullptr;
};

}  // namespace kestsss
