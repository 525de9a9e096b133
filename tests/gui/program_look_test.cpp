// The old desktop's look in every window of the program: the dialog font found (or its
// stand-in), the grey face and plain buttons of a message box and of Qt's own choosers, the
// whole 35-character path in the background preview, spin arrows of one size, the file
// names' tool tips, and what a keyboard or screen-reader user is told of each control.
#include <QAccessible>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "next_modal.h"
#include "ui/dialog_font.h"
#include "setup/setup_dialog.h"
#include "support/temp_windows_dir.h"
#include "ui/kit_controls.h"

namespace kestsss {
namespace {

// Checks the program's look from palettes, resolved fonts and the pixels of grabbed widgets,
// comparing colours exactly. Open() writes the settings file, then builds, loads and shows the
// setup dialog, and Find() fetches its controls by object name. Message boxes and choosers block
// the call that opens them, so a NextModal is set up before that call and reports back through a
// flag. The font test has to run before any other slot, because later ones make the old font known
// to the whole program.
const QColor PageGrey(192, 192, 192);
// The header line of the settings block; Open() adds the key lines after it, each ending in the
// same CR LF.
constexpr char Section[] = "[Screen Saver.Kest's]\r\n";
// The longest name the preview shows whole, in the widest letters a path commonly has.
const QString WholePath = QStringLiteral("/USR/Share/Backgrounds/MARBLE01.BMP");

// Both the name and the type have to match. A miss stops the program, so callers can use the
// reference without a check.
template <typename Control>
Control& Find(QWidget& window, const char* name) {
    auto* control = window.findChild<Control*>(QLatin1String(name));
    if (control == nullptr) {
        qFatal("no control %s", name);
    }
    return *control;
}

// The share of a widget's pixels that are exactly `colour`.
double ShareOf(const QImage& image, const QColor& colour) {
    // A pixel that differs by one step in one channel doesn't count. The image must have pixels,
    // or the last line would divide zero by zero.
    qsizetype same = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            same += image.pixelColor(x, y) == colour ? 1 : 0;
        }
    }
    return double(same) / double(image.width() * image.height());
}

// The smallest rectangle around the pixels of `image` that are not `background`.
QRect InkBounds(const QImage& image, const QColor& background) {
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != background) {
                // Uniting with a null rectangle gives the other one, so the first ink pixel starts
                // the bounds. An image of plain background returns a null rectangle.
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

// Keeps a picture for a person to look at when the environment variable names a file. Unset or
// empty, nothing is written.
void SaveFor(const char* variable, const QImage& image) {
    if (const QString path = qEnvironmentVariable(variable); !path.isEmpty()) {
        image.save(path);
    }
}

}  // namespace

class ProgramLookTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempWindowsDir> dir_;
    std::unique_ptr<SetupDialog> dialog_;

    // The file is written before the dialog is made and loaded, since without saved settings
    // loading would open the first-run box and block. The text passed in must be whole lines
    // ending in CR LF.
    SetupDialog& Open(const std::string& settings) {
        // Saved before: no first-run message.
        dir_->Write("control.ini", Section + ("Speed=5\r\n" + settings));
        dialog_ = std::make_unique<SetupDialog>();
        dialog_->LoadSetupOptions();
        dialog_->show();
        // Waits until the window is on the screen before tests grab from it or send it keys.
        if (!QTest::qWaitForWindowExposed(dialog_.get())) {
            qFatal("the dialog did not show");
        }
        return *dialog_;
    }

    // A failed QCOMPARE returns from this helper alone and the caller goes on. Callers that need
    // the result ask QTest::currentTestFailed().
    static void VerifyInTheLook(QWidget& window) {
        QCOMPARE(window.palette().color(QPalette::Window), PageGrey);
        QCOMPARE(window.palette().color(QPalette::Button), PageGrey);
        // QFontInfo gives the family really in use, where QFont would give just the one asked for.
        QCOMPARE(QFontInfo(window.font()).family(), QStringLiteral("MS Sans Serif"));
        for (const QPushButton* button : window.findChildren<QPushButton*>()) {
            QVERIFY2(button->icon().isNull(), qPrintable(button->text()));
        }
    }

  private slots:
    void init() { dir_ = std::make_unique<test::TempWindowsDir>(); }
    void cleanup() {
        // The dialog goes before the directory that holds its settings.
        dialog_.reset();
        dir_.reset();
    }

    // First, while no window has asked for the font yet.
    void aMissingFontGivesTheNarrowestSans() {
        // The precondition of this test: the old font is not yet registered. QTest runs slots in
        // the order they are declared, so this one must stay first.
        QVERIFY(!QFontDatabase::families().contains(QStringLiteral("MS Sans Serif")));
        QTemporaryDir scratch;
        const QString notAFont = scratch.filePath(QStringLiteral("ms_sans_serif.ttf"));
        // Leaves an empty file behind. The choice below thus meets one candidate that doesn't
        // exist and one that exists but holds no font, and both must be passed over.
        QFile(notAFont).open(QIODevice::WriteOnly);
        const platform::DialogFontChoice choice =
            platform::ChooseDialogFont({scratch.filePath(QStringLiteral("none.ttf")), notAFont});
        QVERIFY(!choice.found);
        QVERIFY2(choice.family.contains(QStringLiteral("Sans"), Qt::CaseInsensitive),
                 qPrintable(choice.family));
        // Widths are taken at the dialog's own point size and on the longest path, so they compare
        // what the preview would need.
        const auto width = [](const QString& family) {
            QFont font(family);
            font.setPointSizeF(platform::DialogFontPoints);
            return QFontMetricsF(font).horizontalAdvance(WholePath);
        };
        for (const char* wider : {"DejaVu Sans", "Nimbus Sans"}) {
            QVERIFY2(width(choice.family) <= width(QString::fromLatin1(wider)), wider);
        }
    }

    void theFontOfFontsWine() {
        // The font file has to be installed; without it the test fails and is not skipped.
        QVERIFY(QFile::exists(QString::fromLatin1(platform::WineDialogFontFile)));
        const QFont font = platform::DialogFont();
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("MS Sans Serif"));
        // The old 8-point face: 13 pixels from top to bottom.
        QCOMPARE(QFontMetrics(font).height(), 13);
    }

    void messageBoxesAndChoosersInThePagesLook() {
        // The first run's message box, as the program opens it.
        dialog_ = std::make_unique<SetupDialog>();
        bool boxChecked = false;
        // Set up before LoadSetupOptions(), which doesn't return until the box is answered. No
        // settings were written in this test, so loading counts as a first run.
        test::NextModal<QMessageBox> firstRun([&](QMessageBox& box) {
            VerifyInTheLook(box);
            const QImage face = box.grab().toImage();
            SaveFor("KESTSSS_QUESTION_SCREENSHOT", face);
            // The rest of the face is the icon, the letters and the button's edges, so seven
            // tenths of exact grey is asked for. The result goes into a flag because a failed
            // QVERIFY would leave just this lambda, with the box unanswered.
            boxChecked = ShareOf(face, PageGrey) > 0.7;
            box.button(QMessageBox::Ok)->click();
        });
        dialog_->LoadSetupOptions();
        QVERIFY(firstRun.Seen());
        QVERIFY(boxChecked);
        VerifyInTheLook(*dialog_);

        dialog_->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
        // Built but not shown, so it needs no answer; its palette, font and buttons can be checked
        // as they are.
        QMessageBox question(QMessageBox::Question, QStringLiteral("Save?"),
                             QStringLiteral("The options have changed.  Save?"),
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                             dialog_.get());
        VerifyInTheLook(question);

        // Qt's own file and colour dialogs, opened by the page's buttons.
        bool fileChecked = false;
        test::NextModal<QFileDialog> open([&](QFileDialog& chooser) {
            VerifyInTheLook(chooser);
            // The helper may have stopped early on a failure, so its result is read here and
            // checked after the chooser has closed.
            fileChecked = !QTest::currentTestFailed();
            chooser.reject();
        });
        // This click returns once the lambda above has rejected the chooser.
        Find<QPushButton>(*dialog_, "BackgroundPictureButton").click();
        QVERIFY(open.Seen() && fileChecked);
        bool colourChecked = false;
        test::NextModal<QColorDialog> colour([&](QColorDialog& chooser) {
            VerifyInTheLook(chooser);
            colourChecked = !QTest::currentTestFailed();
            chooser.reject();
        });
        Find<QPushButton>(*dialog_, "BackgroundColourButton").click();
        QVERIFY(colour.Seen() && colourChecked);
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_DontShowIconsInMenus));
    }

    void theWholePathFitsThePreview() {
        SetupDialog& dialog =
            Open("Colour=Pattern\r\nPattern File=" + WholePath.toStdString() + "\r\n");
        auto& preview = Find<QLabel>(dialog, "BackgroundPreview");
        QCOMPARE(preview.text(), WholePath);
        const QImage shown = preview.grab().toImage();
        SaveFor("KESTSSS_PREVIEW_SCREENSHOT", shown);
        // The preview's background is black, so any other colour counts as ink. contains() is
        // false for a null rectangle, so a blank preview fails as well. The ink must also keep two
        // pixels clear of each edge.
        const QRect ink = InkBounds(shown, Qt::black);
        const QRect inside = shown.rect().adjusted(2, 2, -2, -2);
        QVERIFY2(inside.contains(ink), qPrintable(QStringLiteral("ink %1,%2 %3x%4")
                                                      .arg(ink.x())
                                                      .arg(ink.y())
                                                      .arg(ink.width())
                                                      .arg(ink.height())));
        // Every letter drawn: as much ink as the same text drawn unbroken on a wide label.
        QLabel unbroken(WholePath);
        // The same font, palette and filled background make the two images comparable pixel by
        // pixel; 400 pixels of width keep the text on one line.
        unbroken.setFont(preview.font());
        unbroken.setPalette(preview.palette());
        unbroken.setAutoFillBackground(true);
        unbroken.resize(400, 20);
        const auto inkPixels = [](const QImage& image) {
            // Turns the share back into a count: in 8000 pixels with 0.9 of them black, 800 are
            // ink. Rounding removes the error of the division.
            return qRound((1 - ShareOf(image, Qt::black)) * image.width() * image.height());
        };
        // A clipped or shortened text would have a different amount of ink, while breaking it into
        // lines moves the letters without changing them.
        QCOMPARE(inkPixels(shown), inkPixels(unbroken.grab().toImage()));
    }

    void spinArrowsOfOneSize() {
        SetupDialog& dialog = Open("");
        for (const char* name : {"SpeedSpin", "SensitivitySpin", "SecondPictureTimeSpin"}) {
            auto& spin = Find<SpinButton>(dialog, name);
            QCOMPARE(spin.height() % 2, 1);  // 19 pixels: the case that came out unequal
            const QImage shown = spin.grab().toImage();
            // A height of 19 gives 9: the upper half is rows 0 to 8, the lower rows 10 to 18, and
            // the middle row belongs to neither. Sizes are compared and not positions.
            const int half = shown.height() / 2;
            const QRect up = InkBounds(shown.copy(0, 0, shown.width(), half), PageGrey);
            const QRect down =
                InkBounds(shown.copy(0, shown.height() - half, shown.width(), half), PageGrey);
            QCOMPARE(up.size(), down.size());
        }
    }

    void fileNamesWholeInTheirToolTips() {
        const QString longName =
            QStringLiteral("/home/kest/pictures/holidays/the seaside in august/a wide face.bmp");
        SetupDialog& dialog = Open("Picture=" + longName.toStdString() + "\r\n");
        auto& picture = Find<QLabel>(dialog, "PictureLabel");
        QCOMPARE(picture.text(), longName);
        QCOMPARE(picture.toolTip(), longName);
        // A label the program changes keeps its tool tip in step.
        Find<QAbstractButton>(dialog, "UseDefaultsCheck").click();
        QCOMPARE(picture.toolTip(), picture.text());
        // These labels were given no file in the settings, and their tips must match whatever text
        // they show.
        for (const char* name : {"SecondPictureLabel", "SoundLabel", "MusicFileLabel"}) {
            auto& label = Find<QLabel>(dialog, name);
            QCOMPARE(label.toolTip(), label.text());
        }
    }

    void everyControlNamedAndExplained() {
        SetupDialog& dialog = Open("");
        for (QWidget* control : dialog.findChildren<QWidget*>()) {
            // Widgets that can't take the focus are skipped, except the spin buttons, which need a
            // name even so.
            if (control->focusPolicy() == Qt::NoFocus && !qobject_cast<SpinButton*>(control)) {
                continue;
            }
            QAccessibleInterface* access = QAccessible::queryAccessibleInterface(control);
            QVERIFY(access != nullptr);
            QVERIFY2(!access->text(QAccessible::Name).isEmpty(), qPrintable(control->objectName()));
        }
        // The field and the spin button for the speed share one name, as they set the same number.
        const struct {
            const char* field;
            const char* name;
        } numbers[] = {
            {"SpeedField", "Speed of animation"},
            {"SensitivityField", "Sensitivity"},
            {"SecondPictureTimeField", "Seconds to wait"},
            {"SpeedSpin", "Speed of animation"},
        };
        for (const auto& [field, name] : numbers) {
            QAccessibleInterface* access =
                QAccessible::queryAccessibleInterface(&Find<QWidget>(dialog, field));
            QCOMPARE(access->text(QAccessible::Name), QString::fromLatin1(name));
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(&Find<QWidget>(dialog, "OkayButton"))
                     ->text(QAccessible::Description),
                 QStringLiteral("Save the options and exit"));

        // The status panel follows the keyboard as it follows the pointer; the focus the
        // window opens with leaves "Welcome!".
        auto& status = Find<QLabel>(dialog, "StatusPanel");
        QCOMPARE(status.text(), QStringLiteral("Welcome!"));
        // Activating the window gives a control the focus without a key press, and that must not
        // replace the greeting.
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(status.text(), QStringLiteral("Welcome!"));
        QTest::keyClick(&dialog, Qt::Key_Tab);
        QCOMPARE(status.text(), QStringLiteral("Exit without saving"));
        // Going back lands on the control that had the focus at the start. It now shows its text,
        // the same as the description of the Okay button, because this time a key moved the focus.
        QTest::keyClick(&dialog, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(status.text(), QStringLiteral("Save the options and exit"));
    }
};

}  // namespace kestsss

// Makes the QApplication and runs the slots; the .moc file below is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(kestsss::ProgramLookTest)
#include "program_look_test.moc"
