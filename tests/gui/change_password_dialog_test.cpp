// The change-password dialog opened from a stand-in setup dialog: its design, the cases of
// setting, changing and clearing the password with the entry checked byte for byte in
// control.ini, the refusals, and every way out.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <fstream>
#include <memory>
#include <optional>

#include "password/password_store.h"
#include "password/windows1252.h"
#include "files/file_lookup.h"
#include "settings/settings.h"
#include "subdialogs/change_password_dialog.h"
#include "stand_in_setup.h"
#include "ui/child_dialog.h"

namespace kestsss {

// Tests the change-password dialog by typing into its fields key by key and judging the result by
// its message, by the settings and by the bytes of control.ini. A test that needs an old password
// stores it before Open(), because the dialog shows the old-password field greyed when nothing is
// stored. After a way out, VerifyBackInSetup() checks that the dialog is deleted and the setup
// dialog has control; after a refusal, the dialog stays and the file must be unchanged. WayOut
// names the four exits that waysOut() runs through.
enum class WayOut { OkayButton, CancelButton, EscKey, WindowManagerClose };

}  // namespace kestsss

// Lets a WayOut travel in a QVariant, as the test data columns need. The macro specialises a
// template of the global namespace, so it stands outside kestsss, after the enum and before its
// first use in a column.
Q_DECLARE_METATYPE(kestsss::WayOut)

namespace kestsss {
namespace {

// Compared character by character, so the two spaces after the exclamation marks count.
const QString MismatchText = QStringLiteral(
    "The last two text boxes do not contain the same value!!!  Re-enter passwords and try "
    "again.");
const QString WrongOldText = QStringLiteral("First password doesn't match old password!");

// Goes through key events, so the field's own filter and length limit act as they do for a user.
// Text is sent one UTF-16 unit at a time, so a character outside the basic plane would arrive as
// two halves.
void Type(QLineEdit& field, const QString& text) {
    for (const QChar character : text) {
        if (character.unicode() < 0x80) {
            QTest::keyClick(&field, character.toLatin1());
        } else {
            // keyClick() finds the key from a plain char, which serves for ASCII only; other
            // characters are sent as the text of an unknown key.
            QTest::sendKeyEvent(QTest::Click, &field, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
        }
    }
}

// Takes only text that Windows-1252 can hold: for other text the optional is empty and value()
// throws.
std::string Windows1252(const QString& text) {
    return ToWindows1252(text).value();
}

}  // namespace

class ChangePasswordDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::StandInSetup> setup_;
    // Turns null when the dialog is deleted, which is how VerifyBackInSetup() tells a dialog that
    // is gone from one merely hidden.
    QPointer<ChangePasswordDialog> dialog_;

    ChangePasswordDialog& Open() { return setup_->OpenChild(dialog_); }

    // Puts a password in the store without the dialog. The encoding works on Windows-1252 bytes,
    // so the conversion comes first.
    void StorePassword(const QString& password) {
        WriteStoredPassword(EncodePassword(Windows1252(password)));
    }

    // control.ini, by whichever spelling of its name it was made.
    std::string ControlIni() const {
        const std::optional<std::string> path =
            platform::FindFileIgnoringCase((setup_->Dir().Path() / "control.ini").string());
        // When no file is found the name is empty, the open fails and the result is an empty
        // string, which StoredEntryLine() turns into "(no entry)".
        std::ifstream in(path.value_or(""), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The [ScreenSaver] entry as control.ini holds it, bytes as they are in the file.
    QByteArray StoredEntryLine() const {
        const std::string file = ControlIni();
        const std::size_t section = file.find("[ScreenSaver]");
        // The leading line break keeps a longer key that ends in "Password=" from matching. If the
        // section is missing, the search starts at npos and finds nothing either.
        const std::size_t at = file.find("\nPassword=", section);
        if (section == std::string::npos || at == std::string::npos) {
            return "(no entry)";
        }
        // In "\nPassword=kiC\r\n" the text taken runs from the P up to the \r, giving
        // "Password=kiC". If the entry ends the file without a line break, end is npos and
        // substr() takes the rest.
        const std::size_t end = file.find_first_of("\r\n", at + 1);
        return QByteArray::fromStdString(file.substr(at + 1, end - at - 1));
    }

    void Press(QPushButton& button) { QTest::mouseClick(&button, Qt::LeftButton); }

    // The dialog has gone and the setup dialog has control again.
    void VerifyBackInSetup() {
        QVERIFY(setup_->HasControlAgain());
        // From here on a reference obtained from Open() is dead and must not be used.
        QVERIFY(dialog_.isNull());
    }

  private slots:
    void init() {
        setup_ = std::make_unique<test::StandInSetup>();
        QVERIFY(setup_->Open());
    }
    void cleanup() {
        // Has work only when a test leaves the dialog open, as designedElements() does; after a
        // way out the pointer is null and the delete does nothing.
        delete dialog_;
        setup_.reset();
    }

    void designedElements() {
        // A stored password is needed for the old-password field to be enabled, which the checks
        // below and the Tab order rely on.
        StorePassword(QStringLiteral("Secret"));
        ChangePasswordDialog& d = Open();
        QCOMPARE(d.windowTitle(), QStringLiteral("Change Password"));
        QCOMPARE(d.size(), QSize(186, 231));
        QCOMPARE(d.minimumSize(), d.maximumSize());
        QVERIFY(d.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!d.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(d.palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
        const QImage icon = d.windowIcon().pixmap(32, 32).toImage();
        QCOMPARE(icon.size(), QSize(32, 32));
        // A clear corner and one pure yellow point tell the intended icon from an empty or fully
        // opaque one.
        QVERIFY(icon.pixelColor(0, 0).alpha() == 0);
        QCOMPARE(icon.pixelColor(5, 10), QColor(0xFF, 0xFF, 0x00));
        const QPoint offCentre =
            d.frameGeometry().center() - QGuiApplication::primaryScreen()->geometry().center();
        // Allows for the frame and for QRect::center() working in whole pixels.
        QVERIFY(qAbs(offCentre.x()) <= 2 && qAbs(offCentre.y()) <= 2);

        const struct {
            QWidget& element;
            QRect place;
            QString text;
        } elements[] = {
            {d.OldPasswordCaption(), {8, 8, 169, 17}, "Enter old password"},
            {d.OldPasswordField(), {8, 24, 169, 19}, ""},
            {d.NewPasswordCaption(), {8, 48, 169, 17}, "Enter new password"},
            {d.NewPasswordField(), {8, 64, 169, 19}, ""},
            {d.ConfirmPasswordCaption(), {8, 88, 169, 17}, "Re-enter password"},
            {d.ConfirmPasswordField(), {8, 104, 169, 19}, ""},
            {d.OkayButton(), {8, 128, 81, 33}, "Okay"},
            {d.CancelButton(), {96, 128, 81, 33}, "Cancel"},
            {d.PasswordMessageLabel(), {8, 168, 169, 57}, "Enter your passwords above."},
        };
        for (const auto& [element, place, text] : elements) {
            QCOMPARE(element.geometry(), place);
            // The cast picks the check by the kind of element. The entry fields match neither
            // branch, so for them only the place is compared.
            if (auto* label = qobject_cast<QLabel*>(&element)) {
                QCOMPARE(label->text(), text);
            } else if (auto* button = qobject_cast<QPushButton*>(&element)) {
                QCOMPARE(button->text(), text);
            }
        }
        QVERIFY(d.OkayButton().isDefault());
        QVERIFY(d.OldPasswordField().isEnabled());
        QVERIFY(d.OldPasswordCaption().isEnabled());

        // Okay has the focus; Tab goes Cancel, old, new, confirm and round again.
        QCOMPARE(d.focusWidget(), &d.OkayButton());
        // The list type is written out because the pointers are of different classes, from which a
        // bare braced list could not deduce one type.
        for (QWidget* next : std::initializer_list<QWidget*>{
                 &d.CancelButton(), &d.OldPasswordField(), &d.NewPasswordField(),
                 &d.ConfirmPasswordField(), &d.OkayButton()}) {
            // The key goes to whichever widget has the focus now, so the five presses walk the
            // whole ring and end on Okay, where they began.
            QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
            QCOMPARE(d.focusWidget(), next);
        }
    }

    void theThreeFields() {
        ChangePasswordDialog& d = Open();
        for (QLineEdit* field :
             {&d.OldPasswordField(), &d.NewPasswordField(), &d.ConfirmPasswordField()}) {
            // Nothing is stored in this test, so the old-password field opens greyed, and a
            // disabled field would take neither focus nor keys.
            field->setEnabled(true);
            field->setFocus();
            Type(*field, QStringLiteral("abc"));
            QCOMPARE(field->displayText(), QStringLiteral("***"));
            // Ω has no code in Windows-1252; é and € have.
            field->clear();
            Type(*field, QStringLiteral("\u00E9\u03A9\u20AC"));
            // The character without a code is dropped alone: three typed, and the two around it
            // kept.
            QCOMPARE(field->text(), QStringLiteral("\u00E9\u20AC"));
            field->clear();
            Type(*field, QString(300, QLatin1Char('x')));
            // Of the 300 characters typed the first 254 stay and the other 46 are refused.
            QCOMPARE(field->text().size(), 254);
            // The focus selects the whole text, so that typing replaces it.
            d.OkayButton().setFocus();
            // The field already had the focus from the typing, so without the move to Okay just
            // before, no new focus event would come and nothing would be selected.
            field->setFocus(Qt::TabFocusReason);
            QCOMPARE(field->selectedText().size(), 254);
            field->clear();
        }
    }

    // With no password stored there is no old one to prove, so a matching new pair is enough to
    // set it.
    void firstUse() {
        ChangePasswordDialog& d = Open();
        QVERIFY(!d.OldPasswordField().isEnabled());
        QVERIFY(!d.OldPasswordCaption().isEnabled());
        // Tab passes over the greyed field.
        d.CancelButton().setFocus();
        QTest::keyClick(&d.CancelButton(), Qt::Key_Tab);
        QCOMPARE(d.focusWidget(), &d.NewPasswordField());

        Type(d.NewPasswordField(), QStringLiteral("abc"));
        Type(d.ConfirmPasswordField(), QStringLiteral("abc"));
        Press(d.OkayButton());
        // The encoded form of "abc" is written out here, so a change to the encoding, which would
        // stop entries already on disk from matching, shows up as a failure.
        QCOMPARE(StoredEntryLine(), QByteArray("Password=kiC"));
        // Setting a first password leaves the protection setting alone: it was never written, so
        // it reads back empty.
        QCOMPARE(ReadSetting(key::PWProtected), std::string());
        VerifyBackInSetup();
    }

    void storedEntries_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("typedNew");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("pwProtected");  // "1" before
        QTest::newRow("changed, the old one typed in another case")
            << "Secret"
            << "sECRET"
            << "abc" << QByteArray("Password=kiC") << "1";
        // An empty new password clears the old one: the key stays with nothing after the equals
        // sign, and the setting goes from "1" to "0", while the other rows leave it at "1".
        QTest::newRow("cleared") << "Secret"
                                 << "secret"
                                 << "" << QByteArray("Password=") << "0";
        // The new password is typed in small letters, but the bytes expected are those of the
        // capitals: é (0xE9) counts as É (0xC9), so the case folding reaches beyond ASCII.
        QTest::newRow("accented letters, stored as Windows-1252 bytes")
            << "abc"
            << "ABC" << QStringLiteral("\u00E9t\u00E9")
            << QByteArray("Password=") + QByteArray::fromStdString(EncodePassword(
                                             Windows1252(QStringLiteral("\u00C9T\u00C9"))))
            << "1";
    }
    void storedEntries() {
        QFETCH(QString, stored);
        QFETCH(QString, old);
        QFETCH(QString, typedNew);
        QFETCH(QByteArray, entry);
        QFETCH(QString, pwProtected);
        StorePassword(stored);
        // Set to "1" beforehand, so that a setting left alone can be told from one switched off.
        WriteSetting(SettingsSection, key::PWProtected, "1", SettingsFile);
        ChangePasswordDialog& d = Open();
        Type(d.OldPasswordField(), old);
        Type(d.NewPasswordField(), typedNew);
        Type(d.ConfirmPasswordField(), typedNew);
        // Return in an entry field has to act as the default button, so these rows cover Okay from
        // the keyboard.
        QTest::keyClick(&d.ConfirmPasswordField(), Qt::Key_Return);
        QCOMPARE(StoredEntryLine(), entry);
        QCOMPARE(QString::fromStdString(ReadSetting(key::PWProtected)), pwProtected);
        VerifyBackInSetup();
    }

    void differentRepetitionEmptiesAllFields() {
        StorePassword(QStringLiteral("Secret"));
        const std::string before = ControlIni();
        ChangePasswordDialog& d = Open();
        Type(d.OldPasswordField(), QStringLiteral("secret"));
        Type(d.NewPasswordField(), QStringLiteral("abc"));
        // Differs from the new password only in case: the repetition has to be exact, although the
        // old password matches in any case.
        Type(d.ConfirmPasswordField(), QStringLiteral("ABC"));
        Press(d.OkayButton());
        QCOMPARE(d.PasswordMessageLabel().text(), MismatchText);
        for (QLineEdit* field :
             {&d.OldPasswordField(), &d.NewPasswordField(), &d.ConfirmPasswordField()}) {
            QVERIFY(field->text().isEmpty());
            // An available undo could bring a typed password back into the emptied field.
            QVERIFY(!field->isUndoAvailable());
        }
        QVERIFY(d.isVisible());
        QVERIFY(!setup_->Window().isEnabled());
        QCOMPARE(ControlIni(), before);
    }

    // Unlike a differing repetition, a wrong old password leaves the three fields filled, so that
    // only the first needs typing again.
    void wrongOldPasswordKeepsTheFields() {
        StorePassword(QStringLiteral("Secret"));
        const std::string before = ControlIni();
        ChangePasswordDialog& d = Open();
        Type(d.OldPasswordField(), QStringLiteral("wrong"));
        Type(d.NewPasswordField(), QStringLiteral("abc"));
        Type(d.ConfirmPasswordField(), QStringLiteral("abc"));
        Press(d.OkayButton());
        QCOMPARE(d.PasswordMessageLabel().text(), WrongOldText);
        QCOMPARE(d.OldPasswordField().text(), QStringLiteral("wrong"));
        QCOMPARE(d.NewPasswordField().text(), QStringLiteral("abc"));
        QCOMPARE(d.ConfirmPasswordField().text(), QStringLiteral("abc"));
        QVERIFY(d.isVisible());
        QCOMPARE(ControlIni(), before);

        // Corrected, it goes through.
        d.OldPasswordField().setFocus();
        // Taking the focus has selected "wrong", so the typing replaces it; otherwise the field
        // would hold "wrongsecret" and be refused again.
        Type(d.OldPasswordField(), QStringLiteral("secret"));
        Press(d.OkayButton());
        QCOMPARE(StoredEntryLine(), QByteArray("Password=kiC"));
        VerifyBackInSetup();
    }

    void waysOut_data() {
        QTest::addColumn<WayOut>("way");
        QTest::addColumn<bool>("stores");
        QTest::newRow("Okay") << WayOut::OkayButton << true;
        QTest::newRow("Cancel") << WayOut::CancelButton << false;
        QTest::newRow("Esc") << WayOut::EscKey << false;
        QTest::newRow("window manager close") << WayOut::WindowManagerClose << false;
    }
    // A valid pair is typed before each way out, so a missing entry afterwards comes from the way
    // out and not from incomplete input.
    void waysOut() {
        QFETCH(WayOut, way);
        QFETCH(bool, stores);
        ChangePasswordDialog& d = Open();
        QVERIFY(!setup_->Window().isEnabled());
        Type(d.NewPasswordField(), QStringLiteral("abc"));
        Type(d.ConfirmPasswordField(), QStringLiteral("abc"));
        switch (way) {
            case WayOut::OkayButton:
                Press(d.OkayButton());
                break;
            case WayOut::CancelButton:
                Press(d.CancelButton());
                break;
            case WayOut::EscKey:
                QTest::keyClick(&d.ConfirmPasswordField(), Qt::Key_Escape);
                break;
            case WayOut::WindowManagerClose:
                // Goes through the native window handle, as a close from the title bar does, and
                // not through a button or key of the dialog.
                d.windowHandle()->close();
                break;
        }
        VerifyBackInSetup();
        // No password was stored at the start, so after the three ways that store nothing the file
        // must have no entry at all, not even an empty "Password=".
        QCOMPARE(StoredEntryLine(), stores ? QByteArray("Password=kiC") : QByteArray("(no entry)"));
    }
};

}  // namespace kestsss

QTEST_MAIN(kestsss::ChangePasswordDialogTest)
#include "change_password_dialog_test.moc"
