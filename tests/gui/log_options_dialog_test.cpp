// The log options dialog opened from a stand-in setup dialog: its design and opening, the
// file dialog, View Log with a real viewer program, Clear Log, and every way out.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

#include "log/activity_log.h"
#include "next_modal.h"
#include "settings/settings.h"
#include "subdialogs/log_options_dialog.h"
#include "stand_in_setup.h"
#include "ui/child_dialog.h"

namespace kestsss {

enum class WayOut { OkayButton, CancelButton, EscKey, WindowManagerClose };

}  // namespace kestsss

Q_DECLARE_METATYPE(kestsss::WayOut)

namespace kestsss {

using test::AnswerNextBox;
using test::NextModal;
using test::SeenBox;

class LogOptionsDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::StandInSetup> setup_;
    // Turns null by itself when the dialog is destroyed. That is how the tests see that it has
    // really gone, and it keeps cleanup from deleting it a second time.
    QPointer<LogOptionsDialog> dialog_;

    // The reference is good only until the dialog closes. After that a test may look at dialog_,
    // setup_ and the settings, but no longer at the dialog.
    LogOptionsDialog& Open() { return setup_->OpenChild(dialog_); }

    QString InDir(const QString& name) const {
        return QString::fromStdString(setup_->Dir().File(name.toStdString()).string());
    }

    // The file is closed on return, so its whole size is on disk before the dialog looks at it.
    static void WriteFile(const QString& path, qsizetype size) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }

    // The marker text keeps a missing file apart from an empty one when a comparison fails.
    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    // A viewer program that writes how many arguments it got and its first one.
    QString InstallRecordingViewer() const {
        const QString script = InDir(QStringLiteral("viewer.sh"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)) {
            // QVERIFY expands to a return without a value and cannot be used in a function that
            // returns a string.
            qFatal("cannot write the viewer");
        }
        // The count goes to a temporary name and is renamed last, so once the count file exists
        // both recordings are complete. arg replaces only the numbered markers and leaves the
        // shell's '%s' alone; taking both paths in one call keeps a path from being searched for
        // markers.
        file.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$#\" > '%1.tmp'\n"
                                  "printf '%s' \"$1\" > '%2'\nmv '%1.tmp' '%1'\n")
                       .arg(RecordedCount(), RecordedArgument())
                       .toUtf8());
        // The script is started as a program of its own, so it needs the execute permission. The
        // file is closed on return, before a test clicks View Log.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("KESTSSS_TEXT_VIEWER", script.toUtf8());
        return script;
    }
    QString RecordedCount() const { return InDir(QStringLiteral("viewer-count")); }
    QString RecordedArgument() const { return InDir(QStringLiteral("viewer-argument")); }

    // A null dialog_ means the dialog was destroyed and not merely hidden.
    void VerifyBackInSetup() {
        QVERIFY(setup_->HasControlAgain());
        QVERIFY(dialog_.isNull());
    }

  private slots:
    // If this check fails, QTest skips the test function, so no test works with a setup that did
    // not open.
    void init() {
        setup_ = std::make_unique<test::StandInSetup>();
        QVERIFY(setup_->Open());
    }
    // dialog_ is null if the test closed the dialog, and deleting null does nothing. A dialog
    // still open goes before the setup it was opened from. The viewer variable belongs to the
    // whole process and would otherwise reach the next test.
    void cleanup() {
        delete dialog_;
        setup_.reset();
        qunsetenv("KESTSSS_TEXT_VIEWER");
    }

    void designedElements() {
        LogOptionsDialog& d = Open();
        QCOMPARE(d.windowTitle(), QStringLiteral("Log options"));
        QCOMPARE(d.size(), QSize(329, 88));
        // Equal limits mean that the user cannot resize the dialog.
        QCOMPARE(d.minimumSize(), d.maximumSize());
        QVERIFY(!d.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!d.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(d.palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
        // Places are x, y, width and height. The lower buttons start at 8, 88, 168 and 248 and are
        // 73 wide, which leaves gaps of 7; the last one ends at 321, 8 short of the dialog's width
        // of 329.
        const struct {
            QWidget& element;
            QRect place;
        } places[] = {
            {d.LogFileCaption(), {8, 8, 265, 17}},  {d.LogFileField(), {8, 24, 233, 19}},
            {d.BrowseButton(), {248, 24, 73, 19}},  // as high as the field
            {d.OkayButton(), {8, 48, 73, 33}},      {d.CancelButton(), {88, 48, 73, 33}},
            {d.ViewLogButton(), {168, 48, 73, 33}}, {d.ClearLogButton(), {248, 48, 73, 33}},
        };
        for (const auto& [element, place] : places) {
            QCOMPARE(element.geometry(), place);
        }
        QCOMPARE(d.LogFileCaption().text(),
                 QStringLiteral("Log file with drive, directory and extension:"));
        QVERIFY(d.OkayButton().isDefault());

        // The field has the focus and its whole text selected; Tab goes through the buttons.
        QCOMPARE(d.focusWidget(), &d.LogFileField());
        QCOMPARE(d.LogFileField().selectedText(), d.LogFileField().text());
        for (QWidget* next : std::initializer_list<QWidget*>{
                 &d.BrowseButton(), &d.OkayButton(), &d.CancelButton(), &d.ViewLogButton(),
                 &d.ClearLogButton(), &d.LogFileField()}) {
            // The key goes to whichever element has the focus now, so each step starts where the
            // last one ended. Six steps lead back to the field, which shows that the order is a
            // closed circle.
            QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
            QCOMPARE(d.focusWidget(), next);
        }

        QFileDialog& files = d.LogFileDialog();
        QCOMPARE(files.windowTitle(), QStringLiteral("What log file do you want to use?"));
        QCOMPARE(files.acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(files.nameFilters(),
                 QStringList({"Log files (*.log)", "Text files (*.txt)", "All files (*)"}));
        QCOMPARE(files.defaultSuffix(), QStringLiteral("log"));
        // The browse test finds the name field among the dialog's children, which works with Qt's
        // own dialog and not with a native one.
        QVERIFY(files.testOption(QFileDialog::DontUseNativeDialog));
        // A double negative: the question before overwriting an existing file stays on.
        QVERIFY(!files.testOption(QFileDialog::DontConfirmOverwrite));
    }

    void openingShowsTheLogPathInLowerCase_data() {
        QTest::addColumn<QByteArray>("stored");  // "" for no setting
        QTest::addColumn<QString>("shown");
        QTest::newRow("no setting: the default log") << QByteArray() << QString();
        QTest::newRow("a stored path, read as \"Log file\"")
            << QByteArray("/Var/Logs/Saver.LOG") << QStringLiteral("/var/logs/saver.log");
    }
    void openingShowsTheLogPathInLowerCase() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        if (!stored.isEmpty()) {
            WriteSetting(SettingsSection, key::LogFile, stored.toStdString(), SettingsFile);
        } else {
            // The default path can't stand in the data row, because QTest calls the data function
            // before init has made the setup for the row.
            shown = QString::fromStdString(WindowsDirectoryPath() + "KSS.LOG").toLower();
        }
        LogOptionsDialog& d = Open();
        QCOMPARE(d.LogFileField().text(), shown);
    }

    void okayStoresTheFieldInLowerCase() {
        LogOptionsDialog& d = Open();
        d.LogFileField().clear();
        QTest::keyClicks(&d.LogFileField(), QStringLiteral("/Logs/SAVER.LOG"));
        QTest::mouseClick(&d.OkayButton(), Qt::LeftButton);
        // Reads the setting itself, since the field still held the capitals as typed. The dialog
        // may be gone after the click, so d is not used again.
        QCOMPARE(ReadSetting(key::LogFile), std::string("/logs/saver.log"));
        VerifyBackInSetup();
    }

    void waysOutWithoutStoring_data() {
        QTest::addColumn<WayOut>("way");
        QTest::newRow("Cancel") << WayOut::CancelButton;
        QTest::newRow("Esc") << WayOut::EscKey;
        QTest::newRow("window manager close") << WayOut::WindowManagerClose;
    }
    void waysOutWithoutStoring() {
        QFETCH(WayOut, way);
        // A known old path and a different one in the field make it visible if a way out stores
        // after all.
        WriteSetting(SettingsSection, key::LogFile, "/old/kss.log", SettingsFile);
        LogOptionsDialog& d = Open();
        // The counterpart of VerifyBackInSetup: setup is locked while the dialog is open, so
        // getting control back is a real change.
        QVERIFY(!setup_->Window().isEnabled());
        d.LogFileField().clear();
        QTest::keyClicks(&d.LogFileField(), QStringLiteral("/new/other.log"));
        switch (way) {
            case WayOut::CancelButton:
                QTest::mouseClick(&d.CancelButton(), Qt::LeftButton);
                break;
            case WayOut::EscKey:
                // Sent to the field, where the focus is, so Esc has to get from there to the
                // dialog.
                QTest::keyClick(&d.LogFileField(), Qt::Key_Escape);
                break;
            case WayOut::WindowManagerClose:
                // Closes the native window, as a request from the window manager would, instead of
                // calling the widget's own close.
                d.windowHandle()->close();
                break;
            // Okay stores the path and has its own test; the case is here so that the switch names
            // every value.
            case WayOut::OkayButton:
                break;
        }
        VerifyBackInSetup();
        QCOMPARE(ReadSetting(key::LogFile), std::string("/old/kss.log"));
    }

    void browse() {
        LogOptionsDialog& d = Open();
        // The field's lower-case name starts the dialog in the directory of that name.
        d.LogFileField().setText(InDir(QStringLiteral("kss.log")).toLower());
        // A name without an extension gets ".log", and the field shows it in lower case.
        NextModal<QFileDialog> chosen([this](QFileDialog& files) {
            QCOMPARE(files.windowTitle(), QStringLiteral("What log file do you want to use?"));
            QCOMPARE(QDir(files.directory()).absolutePath(), QDir(InDir("")).absolutePath());
            // Typed as the user would, into the dialog's name field.
            auto* name = files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name != nullptr);
            name->setText(QStringLiteral("My Saver"));
            // accept is protected in QFileDialog but public in QDialog. It is virtual, so the call
            // through the base still runs the file dialog's own version.
            static_cast<QDialog&>(files).accept();
        });
        QTest::mouseClick(&d.BrowseButton(), Qt::LeftButton);
        QVERIFY(chosen.Seen());
        // "My Saver" gains the default suffix and becomes "My Saver.log", and the field shows "my
        // saver.log".
        QCOMPARE(d.LogFileField().text(), InDir(QStringLiteral("My Saver.log")).toLower());

        // Cancelled, the field stays as it was.
        const QString before = d.LogFileField().text();
        NextModal<QFileDialog> cancelled([](QFileDialog& files) { files.reject(); });
        QTest::mouseClick(&d.BrowseButton(), Qt::LeftButton);
        QVERIFY(cancelled.Seen());
        QCOMPARE(d.LogFileField().text(), before);
        QVERIFY(d.isVisible());
    }

    // 50000 bytes is the largest size tested that still goes to the viewer; the next test has
    // 60000 refused. A log that does not exist yet is handed over as well.
    void viewLogHandsThePathToTheViewerAsOneArgument_data() {
        QTest::addColumn<qsizetype>("size");  // -1: no file
        QTest::newRow("50000 bytes exactly") << qsizetype{50000};
        QTest::newRow("a small log") << qsizetype{120};
        QTest::newRow("no file yet") << qsizetype{-1};
    }
    void viewLogHandsThePathToTheViewerAsOneArgument() {
        QFETCH(qsizetype, size);
        InstallRecordingViewer();
        QVERIFY(QDir().mkpath(InDir(QStringLiteral("my logs; old"))));
        // A shell would split this name at the spaces and the semicolon and would run $(x). One
        // argument, equal to the path byte for byte, shows that no shell handled it.
        const QString log = InDir(QStringLiteral("my logs; old/kss $(x) 1.log"));
        if (size >= 0) {
            WriteFile(log, size);
        }
        LogOptionsDialog& d = Open();
        d.LogFileField().setText(log);
        QTest::mouseClick(&d.ViewLogButton(), Qt::LeftButton);
        // The viewer is a separate process, so its files appear some time after the click returns.
        QTRY_VERIFY(QFile::exists(RecordedCount()));
        QCOMPARE(ReadFile(RecordedCount()), QByteArray("1"));
        QCOMPARE(ReadFile(RecordedArgument()), log.toUtf8());
        QVERIFY(d.isVisible());
    }

    void viewLogRefusesALogAboveTheLimit() {
        InstallRecordingViewer();
        // The default log, which the field names in lower case.
        WriteFile(QString::fromStdString(WindowsDirectoryPath() + "KSS.LOG"), 60000);
        // The file on disk is KSS.LOG while the field shows the path in lower case. The box can
        // appear only if the size check still finds the file.
        LogOptionsDialog& d = Open();
        SeenBox seen;
        auto answer = AnswerNextBox(seen, QMessageBox::Ok);
        QTest::mouseClick(&d.ViewLogButton(), Qt::LeftButton);
        QVERIFY(answer->Seen());
        QCOMPARE(seen.title, QStringLiteral("Too big"));
        QCOMPARE(seen.text, QStringLiteral("The file is too big to use with NotePad.  Use a "
                                           "different viewer to view it"));
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
        QCOMPARE(seen.buttons, QMessageBox::Ok);
        // A viewer started by mistake would need a moment to write its files; an immediate check
        // could pass too early.
        QTest::qWait(300);
        QVERIFY(!QFile::exists(RecordedCount()));
    }

    void aViewerThatCannotStartIsNamed() {
        // Nothing exists at this path, so the start has to fail. The spaces in it show whether the
        // box names the path whole.
        const QByteArray missing = InDir(QStringLiteral("no such viewer")).toUtf8();
        qputenv("KESTSSS_TEXT_VIEWER", missing);
        LogOptionsDialog& d = Open();
        SeenBox seen;
        auto answer = AnswerNextBox(seen, QMessageBox::Ok);
        QTest::mouseClick(&d.ViewLogButton(), Qt::LeftButton);
        QVERIFY(answer->Seen());
        QVERIFY2(seen.text.contains(QString::fromUtf8(missing)), qPrintable(seen.text));
        QCOMPARE(seen.icon, QMessageBox::Warning);
    }

    void clearLog_data() {
        QTest::addColumn<QString>("field");  // "" for the default log
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QByteArray>("left");
        // A cleared log is not empty: it keeps one line break of two bytes.
        QTest::newRow("Yes") << "mine.log" << QMessageBox::Yes << QByteArray("\r\n");
        QTest::newRow("No") << "mine.log" << QMessageBox::No << QByteArray("old entries");
        QTest::newRow("an empty field clears the default log")
            << "" << QMessageBox::Yes << QByteArray("\r\n");
    }
    void clearLog() {
        QFETCH(QString, field);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QByteArray, left);
        const QString log = field.isEmpty()
                                ? QString::fromStdString(WindowsDirectoryPath() + "KSS.LOG")
                                : InDir(field);
        {
            // The block closes the file, so the old entries are on disk before Clear Log runs.
            QFile file(log);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old entries");
        }
        LogOptionsDialog& d = Open();
        // For the default log the field is left empty, so the dialog has to work out the path by
        // itself.
        d.LogFileField().setText(field.isEmpty() ? QString() : log);
        SeenBox seen;
        auto answering = AnswerNextBox(seen, answer);
        QTest::mouseClick(&d.ClearLogButton(), Qt::LeftButton);
        QVERIFY(answering->Seen());
        QCOMPARE(seen.title, QStringLiteral("Are you sure"));
        QCOMPARE(seen.text, QStringLiteral("Are you sure you want to clear the log file?"));
        QCOMPARE(seen.icon, QMessageBox::Question);
        QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(ReadFile(log), left);
        QVERIFY(d.isVisible());
    }

    // The directory does not exist, so clearing fails after the user has said Yes. Two boxes
    // follow from one click, and the failure must leave the field, the settings and the disk as
    // they were.
    void aLogThatCannotBeClearedIsReported() {
        const QString log = InDir(QStringLiteral("no such directory/kss.log"));
        LogOptionsDialog& d = Open();
        d.LogFileField().setText(log);
        const std::string before = setup_->Dir().Read("control.ini");
        SeenBox failure;
        std::unique_ptr<NextModal<QMessageBox>> ok;
        // The failure's box follows the question's.
        NextModal<QMessageBox> yes([&](QMessageBox& question) {
            question.button(QMessageBox::Yes)->click();
            // Armed only once the question is answered; armed beforehand, it could catch the
            // question instead of the failure. The pointer lives outside the handler because the
            // second box opens after the handler has returned.
            ok = AnswerNextBox(failure, QMessageBox::Ok);
        });
        QTest::mouseClick(&d.ClearLogButton(), Qt::LeftButton);
        QVERIFY(yes.Seen());
        // ok stays null if the question never appeared, so it is tested before it is used.
        QVERIFY(ok && ok->Seen());
        QVERIFY2(failure.text.contains(log), qPrintable(failure.text));
        QVERIFY2(failure.text.contains(QStringLiteral("No such file or directory")),
                 qPrintable(failure.text));
        QCOMPARE(failure.icon, QMessageBox::Warning);
        QVERIFY(!QFile::exists(log));
        QCOMPARE(d.LogFileField().text(), log);
        QCOMPARE(setup_->Dir().Read("control.ini"), before);
        QVERIFY(d.isVisible());
    }
};

}  // namespace kestsss

// The rows here run one after another in a single process, with no fresh copies, so what one
// leaves behind must be undone in cleanup.
QTEST_MAIN(kestsss::LogOptionsDialogTest)
#include "log_options_dialog_test.moc"
