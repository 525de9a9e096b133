// The setup dialog, driven as a user drives it: its page as designed, its opening from the
// settings, the coupling of its controls, its numeric fields, its choosers, its status help,
// its save, its sunken frames and every way out.
#include <signal.h>
#include <sys/resource.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "fresh_copy.h"
#include "log/activity_log.h"
#include "profile/profile.h"
#include "settings/settings.h"
#include "setup/number_field.h"
#include "setup/setup_dialog.h"
#include "setup/shorten_path.h"
#include "support/temp_windows_dir.h"
#include "ui/child_dialog.h"
#include "ui/kit_controls.h"
#include "ui/three_d.h"

namespace kestsss {
namespace {

using test::CopyEnd;

const QColor LightGrey(192, 192, 192);
constexpr char Section[] = "[Screen Saver.Kest's]\r\n";

// A control.ini holding the saver's section with these lines ("Key=value").
std::string SettingsText(const QStringList& lines) {
    std::string text = Section;
    for (const QString& line : lines) {
        text += line.toStdString() + "\r\n";
    }
    return text;
}

template <typename Control>
Control& Find(QWidget& dialog, const char* name) {
    auto* control = dialog.findChild<Control*>(QLatin1String(name));
    if (control == nullptr) {
        qFatal("no control %s", name);
    }
    return *control;
}

QString TextOf(QWidget& dialog, const char* name) {
    QWidget& control = Find<QWidget>(dialog, name);
    if (auto* label = qobject_cast<QLabel*>(&control)) {
        return label->text();
    }
    if (auto* field = qobject_cast<QLineEdit*>(&control)) {
        return field->text();
    }
    return qobject_cast<QAbstractButton*>(&control)->text();
}

bool Checked(QWidget& dialog, const char* name) {
    return Find<QAbstractButton>(dialog, name).isChecked();
}

bool Enabled(QWidget& dialog, const char* name) {
    return Find<QWidget>(dialog, name).isEnabled();
}

// The watchers of the current test, which go with it.
QObject* watchers = nullptr;

// Calls `drive` with the next modal window of type T once it is the active one.
template <typename Modal>
void WhenModalOpens(std::function<void(Modal&)> drive) {
    auto* timer = new QTimer(watchers);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, drive] {
        auto* modal = qobject_cast<Modal*>(QApplication::activeModalWidget());
        if (modal == nullptr || !modal->isVisible()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        drive(*modal);
    });
    timer->start();
}

struct SeenBox {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Answers the next message box with `answer`; what it showed goes to `seen`.
void AnswerMessageBox(QMessageBox::StandardButton answer, SeenBox* seen = nullptr) {
    WhenModalOpens<QMessageBox>([answer, seen](QMessageBox& box) {
        if (seen != nullptr) {
            *seen = {true, box.windowTitle(), box.text(), box.icon(), box.standardButtons()};
        }
        box.button(answer)->click();
    });
}

// Chooses `path` as a user does: types it into the file name box and accepts.
void ChooseFile(QFileDialog& open, const QString& path) {
    open.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
    static_cast<QDialog&>(open).accept();
    if (open.isVisible()) {
        open.reject();  // refused: the test sees the old text, rather than hanging here
    }
}

// The names the file dialog lists in the directory it shows, once it has read it.
QStringList ListedNames(QFileDialog& dialog) {
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    if (!QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; }, 5000)) {
        return names;
    }
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
        names << view->model()->index(row, 0, view->rootIndex()).data().toString();
    }
    names.sort();
    return names;
}

const QString FirstRunText = QStringLiteral(
    "There are no detected settings for this screen saver.  This is probably the first time you "
    "are running setup.  The screen saver is using the default settings.  Press F1 when the "
    "setup screen shows up if you need any help.");

}  // namespace

class SetupDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempWindowsDir> dir_;
    std::unique_ptr<SetupDialog> dialog_;
    int menuHeight_ = 0;

    // The dialog opened on `settings` (the whole control.ini, or none); a first run's
    // message box is answered and recorded in `firstRun`.
    SetupDialog& OpenText(const std::optional<std::string>& settings, SeenBox* firstRun = nullptr) {
        if (settings) {
            dir_->Write("control.ini", *settings);
        }
        dialog_ = std::make_unique<SetupDialog>();
        if (ReadSetting(key::Speed).empty()) {
            AnswerMessageBox(QMessageBox::Ok, firstRun);
        }
        dialog_->LoadSetupOptions();
        dialog_->show();
        if (!QTest::qWaitForWindowExposed(dialog_.get())) {
            qFatal("the dialog did not show");
        }
        menuHeight_ = Find<QMenuBar>(*dialog_, "MenuBar").height();
        return *dialog_;
    }
    SetupDialog& Open(const QStringList& lines) { return OpenText(SettingsText(lines)); }

    // A place of the client area, in the dialog's pixels.
    QRect ClientRect(int left, int top, int width, int height) const {
        return {left, menuHeight_ + top, width, height};
    }

    // Leaves the dialog by `leave` in a fresh copy of this program; true when the copy
    // ended the way `expected` says.
    bool RunWayOutInFreshCopy(CopyEnd expected) {
        const test::FreshCopy copy = test::RunInFreshCopy();
        if (!copy.Ended(expected)) {
            qWarning("%s", qPrintable(copy.output));
        }
        return copy.Ended(expected);
    }

  private slots:
    void init() {
        watchers = new QObject;
        if (!test::InFreshCopy()) {
            dir_ = std::make_unique<test::TempWindowsDir>();
        } else {
            dir_.reset();
        }
    }
    void cleanup() {
        delete watchers;
        watchers = nullptr;
        dialog_.reset();
        dir_.reset();
    }

    void thePageAsDesigned() {
        SetupDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Kest's Screen Saver I v1.01"));
        const int menu = Find<QMenuBar>(dialog, "MenuBar").height();
        QVERIFY(menu > 0);
        QCOMPARE(dialog.size(), QSize(600, 400 + menu));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(dialog.palette().color(QPalette::Window), LightGrey);
        const auto* style = qobject_cast<const QProxyStyle*>(dialog.style());
        QVERIFY(style != nullptr);
        QCOMPARE(style->baseStyle()->name().toLower(), QStringLiteral("windows"));
        QCOMPARE(dialog.windowIcon().availableSizes().value(0), QSize(32, 32));

        // Places in pixels, from twips / 15; option buttons inside their frames.
        const struct {
            const char* name;
            QRect place;
            bool inFrame;
        } places[] = {
            {"SensitivitySpin", {256, 184, 17, 19}, false},
            {"SensitivityField", {208, 184, 65, 19}, false},
            {"LogOptionsButton", {496, 296, 97, 25}, false},
            {"BackgroundPreview", {8, 264, 185, 57}, false},
            {"StatusPanel", {0, 375, 600, 25}, false},
            {"OkayButton", {8, 336, 185, 33}, false},
            {"MethodFrame", {360, 8, 233, 73}, false},
            {"BounceOption", {136, 40, 73, 25}, true},
            {"WavMusicOption", {136, 40, 89, 17}, true},
            {"PictureLabel", {8, 8, 337, 17}, false},
            {"SpeedCaption", {80, 184, 113, 17}, false},
        };
        for (const auto& [name, place, inFrame] : places) {
            const QRect expected = inFrame ? place : place.translated(0, menu);
            QCOMPARE(Find<QWidget>(dialog, name).geometry(), expected);
        }
        // The spin buttons lie over the right ends of their fields.
        const QWidget& spin = Find<QWidget>(dialog, "SpeedSpin");
        QVERIFY(Find<QWidget>(dialog, "SpeedField").geometry().contains(spin.geometry()));
        QVERIFY(dialog.children().indexOf(&spin) >
                dialog.children().indexOf(&Find<QWidget>(dialog, "SpeedField")));

        // Before the settings are applied.
        QCOMPARE(TextOf(dialog, "StatusPanel"), QStringLiteral("Welcome!"));
        QVERIFY(Checked(dialog, "HorizontalOption"));
        QVERIFY(Checked(dialog, "NoMusicOption"));
        for (const char* check : {"UseDefaultsCheck", "MuteWavCheck", "IgnoreMouseCheck",
                                  "IgnoreKeysCheck", "UsePasswordCheck", "KeepLogCheck"}) {
            QVERIFY2(!Checked(dialog, check), check);
        }
        QVERIFY(!Enabled(dialog, "ChangePasswordButton"));
        QCOMPARE(TextOf(dialog, "ChooseSecondPictureButton"),
                 QStringLiteral("Choose \"Second\" Picture..."));
        QCOMPARE(Find<QLineEdit>(dialog, "SpeedField").maxLength(), 2);
        QVERIFY(Find<QPushButton>(dialog, "OkayButton").isDefault());
        for (const char* label :
             {"PictureLabel", "SecondPictureLabel", "SoundLabel", "MusicFileLabel"}) {
            QVERIFY(Find<QLabel>(dialog, label)
                        .property(TagProperty)
                        .toString()
                        .contains(QStringLiteral("no 3d"), Qt::CaseInsensitive));
        }

        // The menu and its shortcuts.
        const struct {
            const char* item;
            const char* text;
            QKeySequence shortcut;
        } items[] = {
            {"SaveOptionsItem", "&Save Options", QKeySequence(Qt::CTRL | Qt::Key_S)},
            {"ExitItem", "E&xit", QKeySequence(Qt::CTRL | Qt::Key_X)},
            {"ContentsItem", "&Contents", QKeySequence(Qt::CTRL | Qt::Key_F1)},
            {"SearchItem", "&Search", QKeySequence(Qt::SHIFT | Qt::Key_F1)},
            {"HowToUseHelpItem", "How to Use Help", QKeySequence()},
            {"AboutItem", "&About...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F1)},
        };
        for (const auto& [item, text, shortcut] : items) {
            const QAction& action = *dialog.findChild<QAction*>(QLatin1String(item));
            QCOMPARE(action.text(), QLatin1String(text));
            QCOMPARE(action.shortcut(), shortcut);
        }
    }

    void tabOrderVisitsOnlySelectedOptions() {
        SetupDialog& dialog = Open({"Speed=5", "Method=Random", "Background Music=MIDI",
                                    "Keep Log=True", "PWProtected=1", "Picture=/p.bmp"});
        QCOMPARE(QApplication::focusWidget(), &Find<QWidget>(dialog, "OkayButton"));
        const char* expected[] = {
            "CancelButton",
            "AboutButton",
            "ChoosePictureButton",
            "ChooseSecondPictureButton",
            "ChooseSoundButton",
            "UseDefaultsCheck",
            "SpeedField",
            "SensitivityField",
            "MuteWavCheck",
            "SecondPictureTimeField",
            "BackgroundPictureButton",
            "BackgroundColourButton",
            "RandomOption",
            "MidiMusicOption",
            "ChooseMusicFileButton",
            "IgnoreMouseCheck",
            "IgnoreKeysCheck",
            "UsePasswordCheck",
            "KeepLogCheck",
            "ChangePasswordButton",
            "LogOptionsButton",
            "OkayButton",
        };
        for (const char* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(next));
        }
    }

    void opening_data() {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QStringList>("expected");  // "Control=text", "Control:checked" ...
        QTest::addColumn<bool>("changed");

        QTest::newRow("out-of-range numbers")
            << QStringList{"Speed=75", "Sensitivity=75", "Time4Pic2=99"}
            << QStringList{"SpeedField=50", "SensitivityField=1", "SecondPictureTimeField=60"}
            << false;
        const QString huge(300, QLatin1Char('9'));
        QTest::newRow("numbers of 300 digits")
            << QStringList{"Speed=" + huge, "Sensitivity=" + huge, "Time4Pic2=-" + huge}
            << QStringList{"SpeedField=50", "SensitivityField=1", "SecondPictureTimeField=1"}
            << false;
        QTest::newRow("numbers below their ranges and text")
            << QStringList{"Speed=0", "Sensitivity=abc", "Time4Pic2=abc"}
            << QStringList{"SpeedField=1", "SensitivityField=1", "SecondPictureTimeField=0"}
            << false;
        QTest::newRow("negative seconds, sensitivity in range")
            << QStringList{"Speed=12", "Sensitivity=50", "Time4Pic2=-3"}
            << QStringList{"SpeedField=12", "SensitivityField=50", "SecondPictureTimeField=1"}
            << false;
        QTest::newRow("both ignore flags")
            << QStringList{"Speed=5", "Ignore Mouse=True", "Ignore Keyboard=True"}
            << QStringList{"IgnoreMouseCheck:clear", "IgnoreKeysCheck:checked"} << false;
        QTest::newRow("flags only when exactly True")
            << QStringList{"Speed=5", "Ignore Mouse=true", "Mute=1", "Keep Log=TRUE",
                           "PWProtected=2"}
            << QStringList{"IgnoreMouseCheck:clear", "MuteWavCheck:clear",
                           "KeepLogCheck:clear",     "LogOptionsButton:disabled",
                           "UsePasswordCheck:clear", "ChangePasswordButton:disabled"}
            << false;
        QTest::newRow("password and log on")
            << QStringList{"Speed=5", "PWProtected=1", "Keep Log=True", "Mute=True"}
            << QStringList{"UsePasswordCheck:checked", "ChangePasswordButton:enabled",
                           "KeepLogCheck:checked", "LogOptionsButton:enabled",
                           "MuteWavCheck:checked"}
            << false;
        QTest::newRow("MIDI music")
            << QStringList{"Speed=5", "Background Music=MIDI",
                           "Background Music File=C:\\MUSIC\\TUNE.MID"}
            << QStringList{"MidiMusicOption:checked", "ChooseMusicFileButton:enabled",
                           "MusicFileLabel=C:\\MUSIC\\TUNE.MID"}
            << false;
        QTest::newRow("Other music is WAV")
            << QStringList{"Speed=5", "Background Music=Other"}
            << QStringList{"WavMusicOption:checked", "ChooseMusicFileButton:enabled",
                           "MusicFileLabel=No file selected"}
            << false;
        QTest::newRow("CD audio") << QStringList{"Speed=5", "Background Music=CD Audio",
                                                 "Background Music File=/music/tune.mid"}
                                  << QStringList{"CdAudioOption:checked",
                                                 "ChooseMusicFileButton:disabled",
                                                 "MusicFileLabel=/music/tune.mid"}
                                  << false;
        QTest::newRow("unknown music kind and method")
            << QStringList{"Speed=5", "Background Music=Radio", "Method=Spiral"}
            << QStringList{"NoMusicOption:checked", "ChooseMusicFileButton:disabled",
                           "HorizontalOption:checked"}
            << false;
        QTest::newRow("methods") << QStringList{"Speed=5", "Method=Vertical"}
                                 << QStringList{"VerticalOption:checked", "HorizontalOption:clear"}
                                 << false;
        QTest::newRow("a stored pattern path, short")
            << QStringList{"Speed=5", "Colour=Pattern", "Pattern File=C:\\WINDOWS\\MARBLE.BMP"}
            << QStringList{"BackgroundPreview=C:\\WINDOWS\\MARBLE.BMP"} << false;
        QTest::newRow("a stored pattern path, long")
            << QStringList{"Speed=5", "Colour=Pattern",
                           "Pattern File=/usr/share/backgrounds/seasons/autumn/marble.bmp"}
            << QStringList{"BackgroundPreview=/us.../seasons/autumn/marble.bmp"} << false;
        QTest::newRow("a stored picture")
            << QStringList{"Speed=5", "Picture=/home/u/Face.bmp", "Picture2=/home/u/ow.bmp"}
            << QStringList{"UseDefaultsCheck:clear", "PictureLabel=/home/u/Face.bmp",
                           "SecondPictureLabel=/home/u/ow.bmp",
                           "SoundLabel=There isn't a sound file selected",
                           "ChoosePictureButton:enabled"}
            << false;
        QTest::newRow("default pictures") << QStringList{"Speed=5", "Sound=/s/ow.wav"}
                                          << QStringList{"UseDefaultsCheck:checked",
                                                         "PictureLabel=Default bitmap",
                                                         "SecondPictureLabel=Default second bitmap",
                                                         "SoundLabel=/s/ow.wav",
                                                         "ChoosePictureButton:disabled",
                                                         "ChooseSecondPictureButton:disabled",
                                                         "ChooseSoundButton:disabled"}
                                          << false;
    }
    void opening() {
        QFETCH(QStringList, settings);
        QFETCH(QStringList, expected);
        QFETCH(bool, changed);
        SetupDialog& dialog = Open(settings);
        for (const QString& expectation : expected) {
            const qsizetype equals = expectation.indexOf(QLatin1Char('='));
            if (equals > 0) {
                const QByteArray name = expectation.left(equals).toLatin1();
                QCOMPARE(TextOf(dialog, name.constData()), expectation.mid(equals + 1));
                continue;
            }
            const QStringList parts = expectation.split(QLatin1Char(':'));
            const QByteArray name = parts[0].toLatin1();
            const QString state = parts[1];
            if (state == QLatin1String("checked") || state == QLatin1String("clear")) {
                QVERIFY2(Checked(dialog, name.constData()) == (state == QLatin1String("checked")),
                         qPrintable(expectation));
            } else {
                QVERIFY2(Enabled(dialog, name.constData()) == (state == QLatin1String("enabled")),
                         qPrintable(expectation));
            }
        }
        QCOMPARE(dialog.OptionsChanged(), changed);
    }

    void firstRunWithoutAnySection() {
        SeenBox firstRun;
        SetupDialog& dialog = OpenText(std::string("[Other]\r\nx=1\r\n"), &firstRun);
        QVERIFY(firstRun.shown);
        QCOMPARE(firstRun.title, QStringLiteral("Just in case you want to know"));
        QCOMPARE(firstRun.text, FirstRunText);
        QCOMPARE(firstRun.icon, QMessageBox::NoIcon);
        QCOMPARE(firstRun.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(Checked(dialog, "BounceOption"));
        QCOMPARE(TextOf(dialog, "SpeedField"), QStringLiteral("5"));
        QCOMPARE(TextOf(dialog, "SensitivityField"), QStringLiteral("1"));
        QCOMPARE(TextOf(dialog, "SecondPictureTimeField"), QStringLiteral("1"));
        QCOMPARE(TextOf(dialog, "PictureLabel"), QStringLiteral("Default bitmap"));
        QCOMPARE(TextOf(dialog, "SecondPictureLabel"), QStringLiteral("Default second bitmap"));
        QCOMPARE(TextOf(dialog, "SoundLabel"), QStringLiteral("Default sound file"));
        QCOMPARE(TextOf(dialog, "MusicFileLabel"), QStringLiteral("No file selected"));
        QVERIFY(Checked(dialog, "NoMusicOption"));
        for (const char* disabled :
             {"ChoosePictureButton", "ChooseSecondPictureButton", "ChooseSoundButton",
              "ChooseMusicFileButton", "ChangePasswordButton", "LogOptionsButton"}) {
            QVERIFY2(!Enabled(dialog, disabled), disabled);
        }
        QCOMPARE(Find<QLabel>(dialog, "BackgroundPreview").palette().color(QPalette::Window),
                 QColor(Qt::black));
        QVERIFY(dialog.OptionsChanged());
    }

    void noFirstRunMessageWhenSpeedIsStored() {
        SeenBox box;
        SetupDialog& dialog = OpenText(SettingsText({"Speed=5"}), &box);
        QVERIFY(!box.shown);
        QVERIFY(!dialog.OptionsChanged());
        QApplication::processEvents();  // the unanswered watcher finds no box
    }

    void storedColour_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QColor>("shown");
        QTest::newRow("red 255, green 128") << "33023" << QColor(255, 128, 0);
        QTest::newRow("white") << "16777215" << QColor(Qt::white);
        QTest::newRow("a number past 24 bits") << "4294967295" << QColor(Qt::black);
        QTest::newRow("negative") << "-5" << QColor(Qt::black);
        QTest::newRow("text") << "No background colour selected" << QColor(Qt::black);
    }
    void storedColour() {
        QFETCH(QString, stored);
        QFETCH(QColor, shown);
        SetupDialog& dialog = Open({"Speed=5", "Colour=" + stored});
        const QLabel& preview = Find<QLabel>(dialog, "BackgroundPreview");
        QCOMPARE(preview.palette().color(QPalette::Window), shown);
        QVERIFY(preview.text().isEmpty());
    }

    void couplingRules() {
        SetupDialog& dialog = Open({"Speed=5", "Picture=/home/u/face.bmp"});
        auto& useDefaults = Find<QCheckBox>(dialog, "UseDefaultsCheck");
        useDefaults.click();
        QVERIFY(dialog.OptionsChanged());
        QCOMPARE(TextOf(dialog, "PictureLabel"), QStringLiteral("Default bitmap"));
        QVERIFY(!Enabled(dialog, "ChooseSoundButton"));
        useDefaults.click();
        // The path shown before is gone.
        QCOMPARE(TextOf(dialog, "PictureLabel"), QStringLiteral("No picture selected"));
        QCOMPARE(TextOf(dialog, "SecondPictureLabel"),
                 QStringLiteral("No second picture selected"));
        QCOMPARE(TextOf(dialog, "SoundLabel"), QStringLiteral("No sound file selected"));
        QVERIFY(Enabled(dialog, "ChoosePictureButton"));

        Find<QCheckBox>(dialog, "UsePasswordCheck").click();
        QVERIFY(Enabled(dialog, "ChangePasswordButton"));
        Find<QCheckBox>(dialog, "UsePasswordCheck").click();
        QVERIFY(!Enabled(dialog, "ChangePasswordButton"));
        Find<QCheckBox>(dialog, "KeepLogCheck").click();
        QVERIFY(Enabled(dialog, "LogOptionsButton"));
        Find<QCheckBox>(dialog, "KeepLogCheck").click();
        QVERIFY(!Enabled(dialog, "LogOptionsButton"));

        Find<QCheckBox>(dialog, "IgnoreMouseCheck").click();
        Find<QCheckBox>(dialog, "IgnoreKeysCheck").click();
        QVERIFY(!Checked(dialog, "IgnoreMouseCheck"));
        QVERIFY(Checked(dialog, "IgnoreKeysCheck"));
        Find<QCheckBox>(dialog, "IgnoreMouseCheck").click();
        QVERIFY(Checked(dialog, "IgnoreMouseCheck"));
        QVERIFY(!Checked(dialog, "IgnoreKeysCheck"));

        Find<QRadioButton>(dialog, "MidiMusicOption").click();
        QVERIFY(Enabled(dialog, "ChooseMusicFileButton"));
        Find<QLabel>(dialog, "MusicFileLabel").setText(QStringLiteral("/m/tune.mid"));
        Find<QRadioButton>(dialog, "CdAudioOption").click();
        QVERIFY(!Enabled(dialog, "ChooseMusicFileButton"));
        QCOMPARE(TextOf(dialog, "MusicFileLabel"), QStringLiteral("No file selected"));
        Find<QRadioButton>(dialog, "WavMusicOption").click();
        QVERIFY(Enabled(dialog, "ChooseMusicFileButton"));

        // A method or the mute box only counts as a change.
        dialog.SaveOptionsItemClick();
        QVERIFY(!dialog.OptionsChanged());
        Find<QRadioButton>(dialog, "BounceOption").click();
        QVERIFY(dialog.OptionsChanged());
        dialog.SaveOptionsItemClick();
        Find<QCheckBox>(dialog, "MuteWavCheck").click();
        QVERIFY(dialog.OptionsChanged());
    }

    void numericFields() {
        SetupDialog& dialog = Open({"Speed=5", "Time4Pic2=3"});
        auto& speed = Find<QLineEdit>(dialog, "SpeedField");
        auto& seconds = Find<QLineEdit>(dialog, "SecondPictureTimeField");

        // The focus selects the whole text, so that typing replaces it.
        QTest::keyClick(&Find<QWidget>(dialog, "OkayButton"), Qt::Key_Tab);
        speed.setFocus(Qt::TabFocusReason);
        QCOMPARE(speed.selectedText(), QStringLiteral("5"));
        QTest::keyClicks(&speed, "a1-.x");
        QCOMPARE(speed.text(), QStringLiteral("1"));
        QVERIFY(dialog.OptionsChanged());
        QTest::keyClicks(&speed, "23");
        QCOMPARE(speed.text(), QStringLiteral("12"));  // at most 2 characters
        QTest::keyClick(&speed, Qt::Key_Backspace);
        QTest::keyClick(&speed, Qt::Key_Backspace);
        QCOMPARE(speed.text(), QStringLiteral("1"));  // empty counts as 0, below 1

        speed.selectAll();
        QApplication::clipboard()->setText(QStringLiteral("99"));
        QTest::keyClick(&speed, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(speed.text(), QStringLiteral("50"));

        seconds.setFocus(Qt::TabFocusReason);
        QTest::keyClick(&seconds, Qt::Key_Backspace);
        QCOMPARE(seconds.text(), QString());  // 0 is in range for the seconds

        // The menu's shortcuts work from a field too.
        QTest::keyClick(&speed, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(ReadSetting(key::Speed), std::string("50"));
        QCOMPARE(ReadSetting(key::Time4Pic2), std::string("0"));
        QVERIFY(!dialog.OptionsChanged());
    }

    void spinButtons_data() {
        QTest::addColumn<QString>("spin");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("status");
        const QString speedText = QStringLiteral("How fast do you want the animation to go?");
        const QString secondsText = QStringLiteral("Time for second picture if the WAV is muted");
        const QString sensitivityText =
            QStringLiteral("Sensitivity of mouse, 1 being the most sensitive");
        QTest::newRow("speed up") << "SpeedSpin"
                                  << "SpeedField"
                                  << "7" << true << "8" << speedText;
        QTest::newRow("speed up at 50") << "SpeedSpin"
                                        << "SpeedField"
                                        << "50" << true << "50" << speedText;
        QTest::newRow("speed down at 1") << "SpeedSpin"
                                         << "SpeedField"
                                         << "1" << false << "1" << speedText;
        QTest::newRow("seconds down to 0") << "SecondPictureTimeSpin"
                                           << "SecondPictureTimeField"
                                           << "1" << false << "0" << secondsText;
        QTest::newRow("seconds up from empty") << "SecondPictureTimeSpin"
                                               << "SecondPictureTimeField"
                                               << "" << true << "1" << secondsText;
        QTest::newRow("sensitivity down") << "SensitivitySpin"
                                          << "SensitivityField"
                                          << "9" << false << "8" << sensitivityText;
    }
    void spinButtons() {
        QFETCH(QString, spin);
        QFETCH(QString, field);
        QFETCH(QString, start);
        QFETCH(bool, up);
        QFETCH(QString, after);
        QFETCH(QString, status);
        SetupDialog& dialog = Open({"Speed=5"});
        auto& box = Find<NumberField>(dialog, field.toLatin1().constData());
        box.SetText(start);
        dialog.SaveOptionsItemClick();
        QWidget& arrows = Find<QWidget>(dialog, spin.toLatin1().constData());
        const QPoint arrow(arrows.width() / 2, up ? 3 : arrows.height() - 3);
        QTest::mouseClick(&arrows, Qt::LeftButton, {}, arrow);
        QCOMPARE(box.text(), after);
        QCOMPARE(TextOf(dialog, "StatusPanel"), status);
        QVERIFY(dialog.OptionsChanged());
    }

    void spinRepeatsWhileHeld() {
        SetupDialog& dialog = Open({"Speed=5"});
        QWidget& arrows = Find<QWidget>(dialog, "SpeedSpin");
        QTest::mousePress(&arrows, Qt::LeftButton, {}, QPoint(8, 3));
        QTest::qWait(1000);
        QTest::mouseRelease(&arrows, Qt::LeftButton, {}, QPoint(8, 3));
        const int reached = TextOf(dialog, "SpeedField").toInt();
        QVERIFY2(reached > 7, qPrintable(QString::number(reached)));
        QTest::qWait(300);
        QCOMPARE(TextOf(dialog, "SpeedField").toInt(), reached);
    }

    void fileChoosers_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("music");  // the music option to select first
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("firstFilter");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("target");
        const QString pictures = QStringLiteral("All compatible formats (*.BMP *.DIB *.ICO *.WMF)");
        QTest::newRow("picture") << "ChoosePictureButton"
                                 << ""
                                 << "Select Picture" << pictures << "Face.Bmp"
                                 << "PictureLabel";
        QTest::newRow("second picture") << "ChooseSecondPictureButton"
                                        << ""
                                        << "Select Second Picture" << pictures << "Ow.ICO"
                                        << "SecondPictureLabel";
        QTest::newRow("sound") << "ChooseSoundButton"
                               << ""
                               << "Select WAV file"
                               << "WAV (*.WAV)"
                               << "Ouch.Wav"
                               << "SoundLabel";
        QTest::newRow("MIDI music") << "ChooseMusicFileButton"
                                    << "MidiMusicOption"
                                    << "Choose MIDI file"
                                    << "MIDI Files (*.MID *.RMI)"
                                    << "Tune.mid"
                                    << "MusicFileLabel";
        QTest::newRow("WAV music") << "ChooseMusicFileButton"
                                   << "WavMusicOption"
                                   << "Choose WAV file"
                                   << "WAV Files (*.WAV)"
                                   << "Ouch.Wav"
                                   << "MusicFileLabel";
        QTest::newRow("background picture")
            << "BackgroundPictureButton"
            << ""
            << "Select Background Picture" << pictures << "Marble.BMP"
            << "BackgroundPreview";
    }
    void fileChoosers() {
        QFETCH(QString, button);
        QFETCH(QString, music);
        QFETCH(QString, title);
        QFETCH(QString, firstFilter);
        QFETCH(QString, file);
        QFETCH(QString, target);
        // A directory with a long name, so that the background picture's name is shortened.
        const std::filesystem::path folder = dir_->Path() / "My Pictures And Sounds" / "Collected";
        std::filesystem::create_directories(folder);
        for (const char* name :
             {"Face.Bmp", "Ow.ICO", "Ouch.Wav", "Tune.mid", "Marble.BMP", "notes.txt"}) {
            dir_->Write(("My Pictures And Sounds/Collected/" + std::string(name)), "x");
        }
        SetupDialog& dialog = Open({"Speed=5", "Picture=/p.bmp", "Picture2=/q.bmp", "Sound=/s.wav",
                                    "Background Music=MIDI", "Background Music File=/m.mid"});
        if (!music.isEmpty()) {
            Find<QRadioButton>(dialog, music.toLatin1().constData()).click();
        }
        QLabel& label = Find<QLabel>(dialog, target.toLatin1().constData());
        const QString before = label.text();
        const QString path = QString::fromStdString((folder / file.toStdString()).string());
        auto& chooser = Find<QPushButton>(dialog, button.toLatin1().constData());

        // Cancelled: nothing changes but the flag.
        dialog.SaveOptionsItemClick();
        QString seenTitle;
        QStringList seenFilter;
        WhenModalOpens<QFileDialog>([&](QFileDialog& open) {
            seenTitle = open.windowTitle();
            seenFilter = QStringList{open.nameFilters().value(0), open.selectedNameFilter()};
            open.reject();
        });
        chooser.click();
        QCOMPARE(seenTitle, title);
        QCOMPARE(seenFilter, QStringList({firstFilter, firstFilter}));
        QCOMPARE(label.text(), before);
        QVERIFY(dialog.OptionsChanged());

        // Chosen: the name in lower case; the filter's patterns match whatever the case.
        QStringList listed;
        WhenModalOpens<QFileDialog>([&](QFileDialog& open) {
            open.setDirectory(QString::fromStdString(folder.string()));
            listed = ListedNames(open);
            ChooseFile(open, path);
        });
        chooser.click();
        QVERIFY2(listed.contains(file), qPrintable(listed.join(QLatin1Char(','))));
        QVERIFY(!listed.contains(QStringLiteral("notes.txt")));
        if (target == QLatin1String("BackgroundPreview")) {
            QCOMPARE(label.text(), ShortenPath(path.toLower(), 35));
            QVERIFY(label.text().size() < path.size());
            QCOMPARE(label.property(TagProperty).toString(), path.toLower());
            QCOMPARE(label.palette().color(QPalette::WindowText), QColor(Qt::white));
            QCOMPARE(label.palette().color(QPalette::Window), QColor(Qt::black));
        } else {
            QCOMPARE(label.text(), path.toLower());
        }
    }

    void colourChooser() {
        SetupDialog& dialog = Open({"Speed=5", "Colour=Pattern", "Pattern File=/p/marble.bmp"});
        QLabel& preview = Find<QLabel>(dialog, "BackgroundPreview");
        auto& button = Find<QPushButton>(dialog, "BackgroundColourButton");
        dialog.SaveOptionsItemClick();

        QColor preselected;
        WhenModalOpens<QColorDialog>([&](QColorDialog& colours) {
            preselected = colours.currentColor();
            colours.reject();
        });
        button.click();
        QCOMPARE(preselected, QColor(Qt::black));
        QCOMPARE(preview.text(), QStringLiteral("/p/marble.bmp"));
        QVERIFY(dialog.OptionsChanged());

        QString title;
        WhenModalOpens<QColorDialog>([&](QColorDialog& colours) {
            title = colours.windowTitle();
            colours.setCurrentColor(QColor(255, 128, 0));
            colours.accept();
        });
        button.click();
        QCOMPARE(title, QStringLiteral("Choose the background colour"));
        QCOMPARE(preview.palette().color(QPalette::Window), QColor(255, 128, 0));
        QVERIFY(preview.text().isEmpty());

        // The chosen colour is preselected next time.
        WhenModalOpens<QColorDialog>([&](QColorDialog& colours) {
            preselected = colours.currentColor();
            colours.reject();
        });
        button.click();
        QCOMPARE(preselected, QColor(255, 128, 0));
    }

    void statusTextsFollowThePointer_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        const std::pair<const char*, const char*> rows[] = {
            {"OkayButton", "Save the options and exit"},
            {"CancelButton", "Exit without saving"},
            {"PictureLabel", "This is the bitmap used for the animation"},
            {"SecondPictureLabel", "Picture for when it picture hits the left edge of the screen"},
            {"UseDefaultsCheck", "Use the smiley faces and 'ow!' sound for the animation"},
            {"SpeedField", "Change the speed of the animation"},
            {"SpeedCaption", "How fast do you want the animation to go?"},
            {"SensitivityCaption", "Sensitivity of mouse, 1 being the most sensitive"},
            {"SecondPictureTimeField", "Time for second picture to be shown if the WAV is muted"},
            {"BackgroundPreview", "This background colour or pattern file"},
            {"MethodFrame", "Choose how you want the animation to move"},
            {"BounceOption", "Picture bounces around screen"},
            {"WavMusicOption", "Use an unlisted MCI compatible file for the background music"},
            {"MusicFrame", "What kind of background music do you want for the picture?"},
            {"IgnoreFrame", "What you want to ignore"},
            {"IgnoreKeysCheck", "Ignore keyboard key presses in the screen saver"},
            {"KeepLogCheck", "Keep a log of what the screen saver does"},
            {"LogOptionsButton", "Change the options for the log file or view/clear it"},
            {"StatusPanel", "This panel tells you about the commands"},
        };
        for (const auto& [control, text] : rows) {
            QTest::newRow(control) << control << text;
        }
    }
    void statusTextsFollowThePointer() {
        QFETCH(QString, control);
        QFETCH(QString, text);
        SetupDialog& dialog = Open({"Speed=5", "Keep Log=True", "Background Music=Other"});
        QWidget& target = Find<QWidget>(dialog, control.toLatin1().constData());
        // A frame's own text shows over its bare corner, an option's over the option.
        const QPoint inside = qobject_cast<QGroupBox*>(&target)
                                  ? QPoint(target.width() - 4, target.height() - 4)
                                  : QPoint(3, target.height() / 2);
        QTest::mouseMove(&target, inside);
        QTRY_COMPARE(TextOf(dialog, "StatusPanel"), text);
    }

    void statusTextStaysOverUnlistedPlaces() {
        SetupDialog& dialog = Open({"Speed=5"});
        QTest::mouseMove(&Find<QWidget>(dialog, "CancelButton"), QPoint(5, 5));
        const QString cancel = QStringLiteral("Exit without saving");
        QTRY_COMPARE(TextOf(dialog, "StatusPanel"), cancel);
        const QRect speedSpin = Find<QWidget>(dialog, "SpeedSpin").geometry();
        const QPoint places[] = {
            speedSpin.center(),                   // a spin button
            ClientRect(352, 100, 1, 1).center(),  // the vertical separator line
            ClientRect(300, 330, 1, 1).center(),  // bare window
            Find<QWidget>(dialog, "ChangePasswordButton").geometry().center(),  // disabled
        };
        for (const QPoint& place : places) {
            QTest::mouseMove(&dialog, place);
            QTest::qWait(20);
            QCOMPARE(TextOf(dialog, "StatusPanel"), cancel);
        }
    }

    void saveWritesEveryKeyAndKeepsTheRestOfTheFile() {
        // Other sections, comments, unknown keys and a path in Windows-1252 bytes.
        const std::string before =
            "; settings of the desktop\r\n"
            "[Other]\r\n"
            "Picture=keep me\r\n"
            "\r\n"
            "[Screen Saver.Kest's]\r\n"
            "Unknown Key=stays\r\n"
            "Speed=7\r\n"
            "Sound=C:\\SOUNDS\\\xE9t\xE9.WAV\r\n"
            "Pattern File=/old/pattern.bmp\r\n"
            "; a comment in the section\r\n"
            "\r\n"
            "[ScreenSaver]\r\n"
            "Password=\"abc\"\r\n";
        SetupDialog& dialog = OpenText(before);
        QCOMPARE(TextOf(dialog, "SoundLabel"), QStringLiteral("C:\\SOUNDS\\\uFFFDt\uFFFD.WAV"));
        Find<QCheckBox>(dialog, "UseDefaultsCheck").click();  // off: no picture chosen
        Find<QCheckBox>(dialog, "UseDefaultsCheck").click();
        Find<QLabel>(dialog, "SoundLabel")
            .setText(QString::fromLatin1("C:\\SOUNDS\\\xE9t\xE9.WAV"));
        Find<QRadioButton>(dialog, "WavMusicOption").click();
        Find<QCheckBox>(dialog, "IgnoreMouseCheck").click();
        Find<QCheckBox>(dialog, "KeepLogCheck").click();
        Find<QCheckBox>(dialog, "UsePasswordCheck").click();
        Find<NumberField>(dialog, "SensitivityField").SetText(QStringLiteral("12"));
        dialog.SaveOptionsItemClick();
        // The sound label changed its text, so the new text is written as UTF-8.
        const std::string expected =
            "; settings of the desktop\r\n"
            "[Other]\r\n"
            "Picture=keep me\r\n"
            "\r\n"
            "[Screen Saver.Kest's]\r\n"
            "Unknown Key=stays\r\n"
            "Speed=7\r\n"
            "Sound=C:\\SOUNDS\\\xC3\xA9t\xC3\xA9.WAV\r\n"
            "Pattern File=/old/pattern.bmp\r\n"
            "Picture=\r\n"
            "Sensitivity=12\r\n"
            "PWProtected=1\r\n"
            "Picture2=\r\n"
            "Mute=False\r\n"
            "Method=Horizontal\r\n"
            "Time4Pic2=1\r\n"
            "Colour=0\r\n"
            "Ignore Mouse=True\r\n"
            "Ignore Keyboard=False\r\n"
            "Background Music File=No file selected\r\n"
            "Background Music=Other\r\n"
            "Keep Log=True\r\n"
            "; a comment in the section\r\n"
            "\r\n"
            "[ScreenSaver]\r\n"
            "Password=\"abc\"\r\n";
        QCOMPARE(QByteArray::fromStdString(dir_->Read("control.ini")),
                 QByteArray::fromStdString(expected));
    }

    void saveWritesUnchangedPathsBackByteForByte() {
        const std::string before = SettingsText({}) +
                                   "Speed=5\r\n"
                                   "Picture=C:\\PICS\\\xE9t\xE9.BMP\r\n"
                                   "Picture2=\"/q/quoted.bmp\"\r\n"
                                   "Sound=/s/\xFF.wav\r\n"
                                   "Background Music=MIDI\r\n"
                                   "Background Music File=/m/\x80.mid\r\n"
                                   "Colour=Pattern\r\n"
                                   "Pattern File=/p/\xE9.bmp\r\n";
        SetupDialog& dialog =
            OpenText(before.substr(std::string(Section).size()).insert(0, Section));
        dialog.SaveOptionsItemClick();
        const std::string after = dir_->Read("control.ini");
        for (const char* line :
             {"Picture=C:\\PICS\\\xE9t\xE9.BMP\r\n", "Picture2=\"/q/quoted.bmp\"\r\n",
              "Sound=/s/\xFF.wav\r\n", "Background Music File=/m/\x80.mid\r\n",
              "Colour=Pattern\r\n", "Pattern File=/p/\xE9.bmp\r\n"}) {
            QVERIFY2(after.find(line) != std::string::npos, line);
        }
    }

    void saveOfANewSection_data() {
        QTest::addColumn<bool>("pattern");
        QTest::addColumn<QColor>("chosen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pattern mode")
            << true << QColor(Qt::white)
            << "[Screen Saver.Kest's]\r\nPicture=\r\nSpeed=5\r\nSensitivity=1\r\nPWProtected=0\r\n"
               "Picture2=\r\nSound=\r\nMute=False\r\nMethod=Bounce\r\nTime4Pic2=1\r\nColour="
               "Pattern\r\n"
               "Ignore Mouse=False\r\nIgnore Keyboard=False\r\nBackground Music File=No file "
               "selected\r\nBackground Music=None\r\nKeep Log=False\r\nPattern "
               "File=<pattern>\r\n";
        QTest::newRow("white")
            << false << QColor(Qt::white)
            << "[Screen Saver.Kest's]\r\nPicture=\r\nSpeed=5\r\nSensitivity=1\r\nPWProtected=0\r\n"
               "Picture2=\r\nSound=\r\nMute=False\r\nMethod=Bounce\r\nTime4Pic2=1\r\n"
               "Colour=16777215\r\nIgnore Mouse=False\r\nIgnore Keyboard=False\r\nBackground Music "
               "File=No file selected\r\nBackground Music=None\r\nKeep Log=False\r\n";
        // Red in the lowest byte, blue in the highest.
        QTest::newRow("orange")
            << false << QColor(255, 128, 0)
            << "[Screen Saver.Kest's]\r\nPicture=\r\nSpeed=5\r\nSensitivity=1\r\nPWProtected=0\r\n"
               "Picture2=\r\nSound=\r\nMute=False\r\nMethod=Bounce\r\nTime4Pic2=1\r\n"
               "Colour=33023\r\nIgnore Mouse=False\r\nIgnore Keyboard=False\r\nBackground Music "
               "File=No file selected\r\nBackground Music=None\r\nKeep Log=False\r\n";
    }
    void saveOfANewSection() {
        QFETCH(bool, pattern);
        QFETCH(QColor, chosen);
        QFETCH(QString, expected);
        SetupDialog& dialog = OpenText(std::nullopt);
        std::filesystem::create_directory(dir_->File("My Chosen"));
        dir_->Write("My Chosen/Pattern.BMP", "BM");
        const QString picture = QString::fromStdString(dir_->File("My Chosen/Pattern.BMP"));
        expected.replace(QStringLiteral("<pattern>"), picture.toLower());
        // A file the profile layer creates has plain line feeds.
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        WhenModalOpens<QFileDialog>([&](QFileDialog& open) { ChooseFile(open, picture); });
        WhenModalOpens<QColorDialog>([&](QColorDialog& colours) {
            colours.setCurrentColor(chosen);
            colours.accept();
        });
        if (pattern) {
            // A colour first, then the picture, which takes over.
            Find<QPushButton>(dialog, "BackgroundColourButton").click();
            Find<QPushButton>(dialog, "BackgroundPictureButton").click();
        } else {
            Find<QPushButton>(dialog, "BackgroundPictureButton").click();
            Find<QPushButton>(dialog, "BackgroundColourButton").click();
        }
        dialog.SaveOptionsItemClick();
        QCOMPARE(QString::fromStdString(dir_->Read("control.ini")), expected);
    }

    void sunkenFramesAndEtchedLines() {
        SetupDialog& dialog = Open({"Speed=5"});
        const QImage shot = dialog.grab().toImage();
        const QColor dark = ThreeDDarkGrey;
        const QColor white = ThreeDWhite;
        const auto at = [&](int x, int y) { return QColor(shot.pixel(x, y)); };
        for (const char* name : {"SpeedCaption", "BackgroundCaption", "SpeedField",
                                 "BackgroundPreview", "SensitivityCaption"}) {
            const QRect place = Find<QWidget>(dialog, name).geometry();
            const int left = place.left(), top = place.top();
            const int right = left + place.width(), bottom = top + place.height();
            QVERIFY2(at(left - 1, top - 1) == dark, name);
            QVERIFY2(at(right - 1, top - 1) == dark, name);
            QVERIFY2(at(left - 1, bottom - 1) == dark, name);
            QVERIFY2(at(right, top - 1) == white, name);
            QVERIFY2(at(right, bottom - 1) == white, name);
            QVERIFY2(at(left - 1, bottom) == white, name);
            QVERIFY2(at(right, bottom) == white, name);
        }
        // The file-name labels carry "no 3d" and stay flat; the panel is no label.
        for (const char* name :
             {"PictureLabel", "SecondPictureLabel", "SoundLabel", "MusicFileLabel"}) {
            const QRect place = Find<QWidget>(dialog, name).geometry();
            QVERIFY2(at(place.left() - 1, place.top() - 1) == LightGrey, name);
            QVERIFY2(at(place.left() + place.width(), place.bottom() + 1) == LightGrey, name);
        }
        // Buttons, check boxes and frames get nothing.
        for (const char* name :
             {"OkayButton", "UseDefaultsCheck", "MethodFrame", "ChangePasswordButton"}) {
            const QRect place = Find<QWidget>(dialog, name).geometry();
            QVERIFY2(at(place.left() - 1, place.top() - 1) == LightGrey, name);
        }
        const QRect panel = Find<QWidget>(dialog, "StatusPanel").geometry();
        QCOMPARE(at(300, panel.top() - 1), LightGrey);
        // A vertical separator: white one pixel to its right; a horizontal one: one below.
        QCOMPARE(at(352, menuHeight_ + 100), dark);
        QCOMPARE(at(353, menuHeight_ + 100), white);
        QCOMPARE(at(100, menuHeight_ + 176), dark);
        QCOMPARE(at(100, menuHeight_ + 177), white);
        QCOMPARE(at(450, menuHeight_ + 88), dark);
        QCOMPARE(at(450, menuHeight_ + 89), white);
    }

    void labelTagsDecideTheFrame() {
        SetupDialog& dialog = Open({"Speed=5"});
        QLabel& caption = Find<QLabel>(dialog, "SpeedCaption");
        const QPoint corner = caption.geometry().topLeft() - QPoint(1, 1);
        caption.setProperty(TagProperty, QStringLiteral("shown flat: No 3D, please"));
        QCOMPARE(QColor(dialog.grab().toImage().pixel(corner)), LightGrey);
        caption.setProperty(TagProperty, QString());
        QCOMPARE(QColor(dialog.grab().toImage().pixel(corner)), ThreeDDarkGrey);
    }

    void aChildWindowDisablesTheDialogUntilItGivesItBack() {
        SetupDialog& dialog = Open({"Speed=5"});
        QWidget child;
        dialog.OpenChildDialog(child, ChildFocus::Given);
        QVERIFY(child.isVisible());
        QVERIFY(!dialog.isEnabled());
        QVERIFY(!dialog.OptionsChanged());
        ReturnToOwner(dialog);
        QVERIFY(dialog.isEnabled());
    }

    void fileMenuAsksForItsOwnHelpTopic() {
        SetupDialog& dialog = Open({"Speed=5"});
        QMenu& file = Find<QMenu>(dialog, "FileMenu");
        file.popup(dialog.mapToGlobal(QPoint(0, menuHeight_)));
        QVERIFY(QTest::qWaitForWindowExposed(&file));
        // Taken by the menu's F1 handler rather than closing the menu.
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QVERIFY(QApplication::sendEvent(&file, &f1));
        QVERIFY(file.isVisible());
        file.close();
    }

    // Every way out, each in a fresh copy of this program since a way out ends it.
    void waysOut_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("change");
        QTest::addColumn<int>("answer");  // to "Save?"; 0 when it must not be asked
        QTest::addColumn<bool>("ends");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("logged");
        const int yes = QMessageBox::Yes, no = QMessageBox::No, cancel = QMessageBox::Cancel;
        QTest::newRow("okay, unchanged") << "okay" << false << 0 << true << true << true;
        QTest::newRow("okay, changed") << "okay" << true << 0 << true << true << true;
        QTest::newRow("enter in a field, changed") << "enter" << true << 0 << true << true << true;
        QTest::newRow("cancel, unchanged") << "cancel" << false << 0 << true << false << true;
        QTest::newRow("cancel, changed, yes") << "cancel" << true << yes << true << true << true;
        QTest::newRow("cancel, changed, no") << "cancel" << true << no << true << false << false;
        QTest::newRow("cancel, changed, cancel")
            << "cancel" << true << cancel << false << false << false;
        QTest::newRow("esc, unchanged") << "esc" << false << 0 << true << false << true;
        QTest::newRow("exit item, unchanged") << "exit" << false << 0 << true << false << false;
        QTest::newRow("exit item, changed, yes") << "exit" << true << yes << true << true << false;
        QTest::newRow("exit item, changed, cancel")
            << "exit" << true << cancel << false << false << false;
        QTest::newRow("ctrl+x in a field, changed, no")
            << "ctrl+x" << true << no << true << false << false;
        QTest::newRow("close, unchanged") << "close" << false << 0 << true << false << true;
        QTest::newRow("close, changed, yes") << "close" << true << yes << true << true << true;
        QTest::newRow("close, changed, no") << "close" << true << no << true << false << false;
        QTest::newRow("close, changed, cancel")
            << "close" << true << cancel << false << false << false;
    }
    void waysOut() {
        QFETCH(QString, way);
        QFETCH(bool, change);
        QFETCH(int, answer);
        QFETCH(bool, ends);
        QFETCH(bool, saved);
        QFETCH(bool, logged);
        const std::string before = SettingsText({"Speed=5", "Keep Log=True"});
        if (!test::InFreshCopy()) {
            dir_->Write("control.ini", before);
            QVERIFY(RunWayOutInFreshCopy(ends ? CopyEnd::EndsTheRun : CopyEnd::Passes));
            const std::string after = dir_->Read("control.ini");
            QCOMPARE(after.find("Mute=") != std::string::npos, saved);
            if (saved) {
                QCOMPARE(after.find("Mute=True") != std::string::npos, change);
            } else {
                QCOMPARE(after, before);
            }
            const std::string log = dir_->Read("KSS.LOG");
            QCOMPARE(log.find("Exit Kest's Screen Saver Setup") != std::string::npos, logged);
            return;
        }
        SetupDialog& dialog = OpenText(std::nullopt);
        if (change) {
            Find<QCheckBox>(dialog, "MuteWavCheck").click();
        }
        SeenBox question;
        if (answer != 0) {
            AnswerMessageBox(static_cast<QMessageBox::StandardButton>(answer), &question);
        }
        if (way == QLatin1String("okay")) {
            Find<QPushButton>(dialog, "OkayButton").click();
        } else if (way == QLatin1String("cancel")) {
            Find<QPushButton>(dialog, "CancelButton").click();
        } else if (way == QLatin1String("esc")) {
            QTest::keyClick(&Find<QWidget>(dialog, "OkayButton"), Qt::Key_Escape);
        } else if (way == QLatin1String("exit")) {
            dialog.findChild<QAction*>(QStringLiteral("ExitItem"))->trigger();
        } else if (way == QLatin1String("enter")) {
            QTest::keyClick(&Find<QWidget>(dialog, "SpeedField"), Qt::Key_Return);
        } else if (way == QLatin1String("ctrl+x")) {
            QTest::keyClick(&Find<QWidget>(dialog, "SpeedField"), Qt::Key_X, Qt::ControlModifier);
        } else {
            dialog.close();
        }
        // Only a way out that stays open comes back here.
        QVERIFY(!ends);
        QVERIFY(dialog.isVisible());
        QCOMPARE(question.title, QStringLiteral("Save?"));
        QCOMPARE(question.text, QStringLiteral("The options have changed.  Save?"));
        QCOMPARE(question.icon, QMessageBox::Question);
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QVERIFY(dialog.OptionsChanged());
    }

    // A settings file that cannot be written: one message box names it and the reason, the
    // dialog stays open and the old file stays whole.
    void aFailedSaveIsReportedAndTheDialogStays_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("okay") << "okay";
        QTest::newRow("save options") << "save";
        QTest::newRow("yes to save?") << "cancel";
    }
    void aFailedSaveIsReportedAndTheDialogStays() {
        QFETCH(QString, way);
        const std::string before =
            SettingsText({"Speed=5", "Unknown=" + QString(200, QLatin1Char('x'))});
        if (!test::InFreshCopy()) {
            dir_->Write("control.ini", before);
            QVERIFY(RunWayOutInFreshCopy(CopyEnd::Passes));
            QCOMPARE(dir_->Read("control.ini"), before);
            return;
        }
        SetupDialog& dialog = OpenText(std::nullopt);
        Find<QCheckBox>(dialog, "MuteWavCheck").click();
        // Files may not grow past the old one: every write of a whole new file fails, as on
        // a full disk.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit old = limit;
        limit.rlim_cur = before.size() / 2;
        setrlimit(RLIMIT_FSIZE, &limit);
        SeenBox failure;
        if (way == QLatin1String("cancel")) {
            AnswerMessageBox(QMessageBox::Yes);
            QTimer::singleShot(300, [&] { AnswerMessageBox(QMessageBox::Ok, &failure); });
        } else {
            AnswerMessageBox(QMessageBox::Ok, &failure);
        }
        if (way == QLatin1String("okay")) {
            Find<QPushButton>(dialog, "OkayButton").click();
        } else if (way == QLatin1String("save")) {
            dialog.findChild<QAction*>(QStringLiteral("SaveOptionsItem"))->trigger();
        } else {
            Find<QPushButton>(dialog, "CancelButton").click();
        }
        setrlimit(RLIMIT_FSIZE, &old);
        QVERIFY(failure.shown);
        QCOMPARE(failure.icon, QMessageBox::Warning);
        QVERIFY2(
            failure.text.contains(QString::fromStdString(platform::ProfilePath("control.ini"))),
            qPrintable(failure.text));
        QVERIFY2(failure.text.contains(QStringLiteral("File too large")), qPrintable(failure.text));
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.OptionsChanged());
    }
};

}  // namespace kestsss

QTEST_MAIN(kestsss::SetupDialogTest)
#include "setup_dialog_test.moc"
