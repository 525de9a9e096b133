// The password prompt over a real saver window: its design, a wrong and a right password,
// and the ways it closes without one.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <memory>

#include "fresh_copy.h"
#include "log/activity_log.h"
#include "password/password_store.h"
#include "password/windows1252.h"
#include "x11/cursor.h"
#include "lock/system_modal.h"
#include "saver/saver_window.h"
#include "settings/settings.h"
#include "support/temp_windows_dir.h"
#include "unlock/input_watch.h"
#include "unlock/password_prompt.h"

namespace kestsss {

// Drives the password prompt with synthetic keys and clicks over a real saver window, then reads
// the outcome from its widgets, its timers, the cursor count and the log file. Prepare() writes
// the settings and the stored password before it builds the window, and Open() needs that window,
// so the two are called in that order. OpenPrompt() tells whether a visible prompt is left, and
// LetClosedWindowsGo() has to run before a closed one is really deleted. The input watch is global
// state, so init() resets it. The right password ends the run, so the outer run judges that case
// by the log.
enum class WayOut { CancelButton, EscKey, WindowManagerClose, TimeLimit };

}  // namespace kestsss

// Lets the enum travel through QTest's data columns and QFETCH. The macro specialises a Qt
// template and must stand at global scope, which is why the namespace is closed and opened again
// around it.
Q_DECLARE_METATYPE(kestsss::WayOut)

namespace kestsss {
namespace {

using test::CopyEnd;

const QString InvalidPasswordEntered = QString::fromLatin1(log_message::InvalidPassword);

// The message part of every entry in the log.
QStringList LogMessages() {
    // A log that can't be opened gives an empty list, so a run that wrote no log compares equal to
    // one without entries.
    QFile log(QString::fromStdString(LogFilePath()));
    QStringList messages;
    if (!log.open(QIODevice::ReadOnly)) {
        return messages;
    }
    for (const QByteArray& line : log.readAll().split('\n')) {
        // A full entry splits into at least five parts: date, dash, time, dash and the first word
        // of the message. The empty piece after the last newline has one part and is skipped.
        const QList<QByteArray> parts = line.trimmed().split(' ');
        // "MM-DD-YYYY - hh:mm:ss - message"
        if (parts.size() > 4) {
            // The message starts at 24: 10 characters of date, 3 of " - ", 8 of time and 3 more of
            // " - ". Cutting by position keeps the spaces inside the message.
            messages << QString::fromLatin1(line.trimmed().mid(24));
        }
    }
    return messages;
}

// Ctrl+Alt+Del, and the window manager's close and switch keys.
const std::pair<Qt::Key, Qt::KeyboardModifiers> LeavingKeys[] = {
    {Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier},
    {Qt::Key_F4, Qt::AltModifier},
    {Qt::Key_Tab, Qt::AltModifier},
};

// The pointer's display count, looked at without changing it.
int CursorCount() {
    // The count after showing, less one, is the count before. From -1 the first call gives 0, so
    // -1 is returned, and the second call takes the count back to -1. The two calls must stay
    // paired, or looking would change what later checks see.
    const int count = platform::ShowCursor(true) - 1;
    platform::ShowCursor(false);
    return count;
}

// Closed prompts stay among the top-level widgets until their deferred deletion runs, so the
// visibility check keeps them from being taken for an open one. Returns null when no prompt shows.
PasswordPrompt* OpenPrompt() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* prompt = qobject_cast<PasswordPrompt*>(window); prompt && prompt->isVisible()) {
            return prompt;
        }
    }
    return nullptr;
}

// Types into the password field, one key per character; characters beyond ASCII arrive as
// the text of a key that Qt has no code for.
void Type(PasswordPrompt& prompt, const QString& text) {
    // An empty text sends no keys at all, which the row with an empty field relies on.
    for (const QChar character : text) {
        if (character.unicode() < 0x80) {
            QTest::keyClick(&prompt.PasswordField(), character.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, &prompt.PasswordField(), Qt::Key_unknown,
                                QString(character), Qt::NoModifier);
        }
    }
}

}  // namespace

// QTest calls the private slots in the order they are declared, with init() and cleanup() around
// each data row. A slot whose name ends in _data fills the table for the slot it is named after.
class PasswordPromptTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempWindowsDir> dir_;
    // The window the prompt opens over. Open() dereferences it unchecked, so Prepare() must have
    // run first.
    std::unique_ptr<SaverWindow> window_;

    // A protected run whose stored password is the encoding of `password`.
    SaverWindow& Prepare(const QString& password = QStringLiteral("Secret"),
                         const QString& keepLog = QStringLiteral("True")) {
        // The settings go to disk before the window is made and prepared, so the run starts from
        // them. A password given here must fit Windows-1252, because value() takes the
        // conversion's success for granted.
        WriteSetting(SettingsSection, key::Speed, "5", SettingsFile);
        WriteSetting(SettingsSection, key::PWProtected, "1", SettingsFile);
        WriteSetting(SettingsSection, key::KeepLog, keepLog.toStdString(), SettingsFile);
        WriteStoredPassword(EncodePassword(ToWindows1252(password).value()));
        window_ = std::make_unique<SaverWindow>();
        window_->PrepareSaverRun();
        return *window_;
    }

    // OpenPasswordPrompt() is not asked for a result; the prompt is looked up among the visible
    // windows instead. Waiting until it is active matters because the tests check its focus and
    // the active window. A failure stops the program through qFatal, since QVERIFY returns without
    // a value and can't be used in a function that returns a reference.
    PasswordPrompt& Open() {
        OpenPasswordPrompt(*window_, window_->RunElements());
        PasswordPrompt* prompt = OpenPrompt();
        if (prompt == nullptr || !QTest::qWaitForWindowActive(prompt)) {
            qFatal("no prompt opened and activated");
        }
        return *prompt;
    }

    // Runs the deferred deletion of a closed prompt.
    static void LetClosedWindowsGo() {
        // Deferred deletions normally wait for the event loop, and a test body doesn't return to
        // it between steps. Sending this event type explicitly, with null for every receiver,
        // deletes the closed prompts at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

  private slots:
    void init() {
        // The directory is made by the outer run alone. The fresh copy works in that same
        // directory, which is how the outer run can read the log the copy wrote.
        if (!test::InFreshCopy()) {
            dir_ = std::make_unique<test::TempWindowsDir>();
        }
        // Pointer moves counted in an earlier test would otherwise bring the next prompt nearer.
        InputWatch() = InputWatchState{};
    }
    void cleanup() {
        // A failed check returns early and can leave a prompt open, so it goes first, while the
        // window it was opened over still exists. Deleting null does nothing. The window goes
        // before the directory its settings came from.
        delete OpenPrompt();
        window_.reset();
        dir_.reset();
    }

    void designedElements() {
        KESTSSS_IN_FRESH_COPY(CopyEnd::Passes);
        Prepare();
        PasswordPrompt& prompt = Open();
        QCOMPARE(prompt.windowTitle(),
                 QStringLiteral("Okay, buddy, what's the magic word?  (You have 1 min.)"));
        // No window manager may touch the prompt, so it draws its caption in a title bar of
        // its own above the designed inner area.
        QCOMPARE(prompt.ClientArea().size(), QSize(418, 47));
        QCOMPARE(prompt.CaptionBar().text(), prompt.windowTitle());
        // The inner area keeps its designed 418 by 47, and the caption bar adds its own height on
        // top. Equal minimum and maximum sizes below mean the prompt can't be resized.
        QCOMPARE(prompt.size(), QSize(418, prompt.CaptionBar().height() + 47));
        QCOMPARE(prompt.ClientArea().pos(), QPoint(0, prompt.CaptionBar().height()));
        QCOMPARE(prompt.minimumSize(), prompt.maximumSize());
        const Qt::WindowFlags flags = prompt.windowFlags();
        // The mask strips the hint bits, leaving the window type alone to compare.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(flags.testFlag(Qt::X11BypassWindowManagerHint));
        for (Qt::WindowType absent : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                      Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint}) {
            QVERIFY(!flags.testFlag(absent));
        }
        QCOMPARE(prompt.palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(prompt.EnterPasswordCaption().palette().color(QPalette::Window),
                 QColor(0xC0, 0xC0, 0xC0));

        // Each place is x, y, width and height. Cancel ends at 320 + 89 = 409, inside the inner
        // width of 418, and the field ends at 24 + 19 = 43, inside its height of 47.
        const struct {
            QWidget& element;
            QRect place;
        } places[] = {
            {prompt.CancelButton(), {320, 8, 89, 33}},
            {prompt.OkayButton(), {216, 8, 89, 33}},
            {prompt.PasswordField(), {8, 24, 193, 19}},
            {prompt.EnterPasswordCaption(), {8, 8, 193, 17}},
        };
        for (const auto& [element, place] : places) {
            QCOMPARE(element.geometry(), place);
        }
        QCOMPARE(prompt.CancelButton().text(), QStringLiteral("Cancel"));
        QCOMPARE(prompt.OkayButton().text(), QStringLiteral("Okay"));
        QCOMPARE(prompt.EnterPasswordCaption().text(), QStringLiteral("Enter the password below:"));
        QVERIFY(prompt.OkayButton().isDefault());
        QVERIFY(!prompt.PromptRebootBlocker().Enabled());

        // Tab order: field, Okay, Cancel; the field has the focus when the prompt opens.
        QCOMPARE(prompt.focusWidget(), &prompt.PasswordField());
        // The list starts with Okay because the field already has the focus, and ends with the
        // field to show that the order wraps round. The casts give the list one element type.
        for (QWidget* next : {static_cast<QWidget*>(&prompt.OkayButton()),
                              static_cast<QWidget*>(&prompt.CancelButton()),
                              static_cast<QWidget*>(&prompt.PasswordField())}) {
            QTest::keyClick(prompt.focusWidget(), Qt::Key_Tab);
            QCOMPARE(prompt.focusWidget(), next);
        }
    }

    void thePasswordField() {
        KESTSSS_IN_FRESH_COPY(CopyEnd::Passes);
        Prepare();
        PasswordPrompt& prompt = Open();
        QLineEdit& field = prompt.PasswordField();
        Type(prompt, QStringLiteral("abc"));
        QCOMPARE(field.displayText(), QStringLiteral("***"));
        // Characters outside Windows-1252 (here Ω) are refused; é and € are in it.
        field.clear();
        // Three characters are typed and two stay: the refused one in the middle must not take its
        // neighbours with it.
        Type(prompt, QStringLiteral("\u00E9\u03A9\u20AC"));
        QCOMPARE(field.text(), QStringLiteral("\u00E9\u20AC"));
        field.clear();
        // Of 300 typed characters the first 254 stay and the other 46 are dropped.
        Type(prompt, QString(300, QLatin1Char('x')));
        QCOMPARE(field.text().size(), 254);
        // Getting the focus selects the whole text, so that typing replaces it.
        prompt.OkayButton().setFocus();
        // QLineEdit selects its text by itself when the focus comes by Tab, but not by mouse. The
        // mouse reason therefore shows that the selection is the prompt's own doing.
        field.setFocus(Qt::MouseFocusReason);
        QCOMPARE(field.selectedText().size(), 254);
    }

    void openingTakesOverTheDesktop() {
        KESTSSS_IN_FRESH_COPY(CopyEnd::Passes);
        SaverWindow& w = Prepare();
        // A negative count means the pointer is hidden, as it is while the saver runs.
        QCOMPARE(CursorCount(), -1);
        PasswordPrompt& prompt = Open();
        QVERIFY(prompt.isVisible());
        QVERIFY(prompt.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        const QPoint offCentre =
            prompt.frameGeometry().center() - QGuiApplication::primaryScreen()->geometry().center();
        // Centred by its inner size: a frame is known only once the window shows.
        QVERIFY(qAbs(offCentre.x()) <= 2 && qAbs(offCentre.y()) <= 2);
        QCOMPARE(QApplication::activeWindow(), &prompt);
        // The count rises by two, from -1 to 1. Closing has to take both steps back, which
        // closingWithoutThePassword() checks.
        QCOMPARE(CursorCount(), 1);
        // The saver window takes no input while the picture goes on moving.
        QVERIFY(!w.isEnabled());
        QVERIFY(w.MoveTimer().isActive());
        QCOMPARE(platform::SysModalWindow(), &prompt);
        // The key combinations that would leave a desktop reach the prompt and do nothing.
        for (const auto& [key, modifiers] : LeavingKeys) {
            QTest::keyClick(prompt.focusWidget(), key, modifiers);
        }
        QCOMPARE(OpenPrompt(), &prompt);
        QVERIFY(!w.isEnabled());
        // 60000 ms is the one minute the caption promises. The remaining time is allowed a second
        // of slack for what has passed since opening.
        QCOMPARE(prompt.PromptTimer().interval(), 60000);
        QVERIFY(prompt.PromptTimer().isSingleShot());
        QVERIFY(prompt.PromptTimer().remainingTime() > 59000);
    }

    // Logging needs the setting to be exactly "True"; another case or an empty value leaves the
    // log without entries. The refusal itself is the same in each row.
    void wrongPassword_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("keepLog");
        QTest::addColumn<bool>("logged");
        QTest::newRow("Keep Log True") << "Secret"
                                       << "True" << true;
        QTest::newRow("Keep Log in lower case") << "Secret"
                                                << "true" << false;
        QTest::newRow("Keep Log missing") << "Secret"
                                          << "" << false;
        QTest::newRow("no stored password refuses any text") << ""
                                                             << "True" << true;
    }
    void wrongPassword() {
        QFETCH(QString, stored);
        QFETCH(QString, keepLog);
        QFETCH(bool, logged);
        KESTSSS_IN_FRESH_COPY(CopyEnd::Passes);
        SaverWindow& w = Prepare(stored, keepLog);
        PasswordPrompt& prompt = Open();
        QLineEdit& field = prompt.PasswordField();

        Type(prompt, QStringLiteral("wrong"));
        // Taken before the click as an upper bound. Had the refusal restarted the timer, the
        // remaining time would have jumped back towards 60000.
        const int remainingBefore = prompt.PromptTimer().remainingTime();
        QTest::mouseClick(&prompt.OkayButton(), Qt::LeftButton);
        QCOMPARE(prompt.windowTitle(), QStringLiteral("Invalid Password!!!"));
        QVERIFY(field.text().isEmpty());
        // QLineEdit::clear() can be undone while setText() drops the history. With undo left,
        // Ctrl+Z would bring the typed password back.
        QVERIFY(!field.isUndoAvailable());
        QCOMPARE(OpenPrompt(), &prompt);
        QVERIFY(!w.isEnabled());
        // The minute runs on from the opening.
        QVERIFY(prompt.PromptTimer().isActive());
        QVERIFY(prompt.PromptTimer().remainingTime() <= remainingBefore);

        // For a second the prompt takes no input: keys and clicks are dropped.
        QCOMPARE(prompt.RefusalDelay().remainingTime() > 900, true);
        // None of these may get through: the letters would fill the field, Return and the click
        // would count as tries, and Escape would close the prompt. The single log entry below
        // shows that no second try was counted.
        Type(prompt, QStringLiteral("abc"));
        QTest::keyClick(&field, Qt::Key_Return);
        QTest::keyClick(&field, Qt::Key_Escape);
        QTest::mouseClick(&prompt.OkayButton(), Qt::LeftButton);
        QVERIFY(field.text().isEmpty());
        QCOMPARE(OpenPrompt(), &prompt);
        QCOMPARE(LogMessages().size(), logged ? 1 : 0);
        // The first delay is 1000 ms, so 1500 leaves room for a late timer.
        QTRY_VERIFY_WITH_TIMEOUT(!prompt.RefusalDelay().isActive(), 1500);

        // A second try, with Enter from the field, where the focus stays; the next delay is
        // twice as long.
        field.setFocus();
        Type(prompt, QStringLiteral("again"));
        QTest::keyClick(&field, Qt::Key_Return);
        QCOMPARE(prompt.windowTitle(), QStringLiteral("Invalid Password!!!"));
        QVERIFY(field.text().isEmpty());
        QCOMPARE(prompt.focusWidget(), &field);
        QCOMPARE(prompt.RefusalDelay().interval(), 2000);
        const QStringList twoEntries{InvalidPasswordEntered, InvalidPasswordEntered};
        QCOMPARE(LogMessages(), logged ? twoEntries : QStringList());
    }

    void refusalDelayDoublesUpToSixteenSecondsForTheWholeRun() {
        KESTSSS_IN_FRESH_COPY(CopyEnd::Passes);
        Prepare();
        QList<int> delays;
        // Starting at 1000 ms and doubling, the fifth try reaches 16000. The sixth and seventh
        // show that it stays there.
        for (int attempt = 0; attempt < 7; ++attempt) {
            // Each try in a fresh prompt: cancelling does not start the delays again.
            PasswordPrompt& prompt = Open();
            Type(prompt, QStringLiteral("wrong"));
            QTest::keyClick(&prompt.PasswordField(), Qt::Key_Return);
            delays << prompt.RefusalDelay().interval();
            // The prompt drops clicks while the delay runs, so the Cancel click below needs it
            // stopped. It also saves waiting out 63 seconds of delays. The interval is read first
            // and is what the test compares.
            prompt.RefusalDelay().stop();
            QTest::mouseClick(&prompt.CancelButton(), Qt::LeftButton);
            LetClosedWindowsGo();
        }
        QCOMPARE(delays, (QList<int>{1000, 2000, 4000, 8000, 16000, 16000, 16000}));
    }

    void rightPasswordEndsTheRun_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("tries");  // the last one is right
        QTest::newRow("lower case") << "Secret" << QStringList{"secret"};
        QTest::newRow("upper case") << "Secret" << QStringList{"SECRET"};
        QTest::newRow("mixed case") << "Secret" << QStringList{"sEcReT"};
        QTest::newRow("after three wrong tries")
            << "Secret" << QStringList{"one", "two", "three", "secret"};
        // Case is ignored beyond ASCII too: a small e with an acute accent matches its capital.
        QTest::newRow("accented letters in another case")
            << QStringLiteral("\u00E9t\u00E9") << QStringList{QStringLiteral("\u00C9T\u00C9")};
        // With nothing stored, an empty field is the right password, while wrongPassword() shows
        // that any text is refused.
        QTest::newRow("no stored password, empty field") << "" << QStringList{""};
    }
    void rightPasswordEndsTheRun() {
        QFETCH(QString, stored);
        QFETCH(QStringList, tries);
        // The right password ends the run, so nothing after it could check the result in the same
        // copy. The outer run starts the copy, expects it to have ended that way and reads the
        // log.
        if (!test::InFreshCopy()) {
            const test::FreshCopy copy = test::RunInFreshCopy();
            QVERIFY2(copy.EndedTheRun(), qPrintable(copy.output));
            // One refusal is expected for each try but the last, then the exit. Four tries give
            // three refusals and one exit; a single try gives the exit alone.
            QStringList expected(tries.size() - 1, InvalidPasswordEntered);
            expected << QString::fromLatin1(log_message::SaverExit);
            QCOMPARE(LogMessages(), expected);
            return;
        }
        Prepare(stored);
        PasswordPrompt& prompt = Open();
        for (const QString& typed : tries) {
            // Input is dropped during a delay, so each try waits for the one before to run out. In
            // the longest row the waits are 1, 2 and 4 seconds; the limit of 17000 ms would cover
            // even the longest delay of 16.
            QTRY_VERIFY_WITH_TIMEOUT(!prompt.RefusalDelay().isActive(), 17000);
            Type(prompt, typed);
            QTest::keyClick(&prompt.PasswordField(), Qt::Key_Return);
        }
        // Reached when the last try did not end the run.
        QFAIL("the run went on");
    }

    void closingWithoutThePassword_data() {
        QTest::addColumn<WayOut>("way");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("Cancel") << WayOut::CancelButton << QStringList{};
        QTest::newRow("Esc") << WayOut::EscKey << QStringList{};
        QTest::newRow("window manager close") << WayOut::WindowManagerClose << QStringList{};
        QTest::newRow("time limit")
            << WayOut::TimeLimit << QStringList{QString::fromLatin1(log_message::PasswordTimeout)};
    }
    void closingWithoutThePassword() {
        QFETCH(WayOut, way);
        QFETCH(QStringList, logged);
        KESTSSS_IN_FRESH_COPY(CopyEnd::Passes);
        SaverWindow& w = Prepare();
        PasswordPrompt& opened = Open();
        // A QPointer turns null when its object is deleted, so it can be asked about the prompt
        // after closing where a plain reference could not.
        const QPointer<PasswordPrompt> prompt = &opened;
        Type(*prompt, QStringLiteral("sec"));
        // Nonzero values, set after the prompt has opened, so that the zeros checked below can
        // come from the closing alone.
        InputWatch() = InputWatchState{7, 10, 20};
        switch (way) {
            case WayOut::CancelButton:
                QTest::mouseClick(&prompt->CancelButton(), Qt::LeftButton);
                break;
            case WayOut::EscKey:
                QTest::keyClick(&prompt->PasswordField(), Qt::Key_Escape);
                break;
            case WayOut::WindowManagerClose:
                // Closes through the QWindow, the path a close request from outside takes, and not
                // through the widget.
                prompt->windowHandle()->close();
                break;
            case WayOut::TimeLimit:
                // Called directly, as waiting for the timer would take the whole minute.
                prompt->PromptTimedOut();
                break;
        }
        LetClosedWindowsGo();
        QVERIFY(prompt.isNull());
        QVERIFY(w.isEnabled());
        QCOMPARE(CursorCount(), -1);
        QCOMPARE(InputWatch().PointerMoveCount, 0);
        QCOMPARE(InputWatch().ReferenceX, 0);
        QCOMPARE(InputWatch().ReferenceY, 0);
        QCOMPARE(LogMessages(), logged);
        // The keyboard and pointer go back to the saver window, and the key combinations
        // that would leave a desktop stay keys of the run: one opens a fresh prompt.
        QCOMPARE(platform::SysModalWindow(), &w);
        // Each round must leave the window enabled and the prompt deleted, or the next key would
        // find the old state.
        for (const auto& [key, modifiers] : LeavingKeys) {
            QTest::keyClick(&w, key, modifiers);
            PasswordPrompt* fresh = OpenPrompt();
            QVERIFY(fresh != nullptr);
            QTest::mouseClick(&fresh->CancelButton(), Qt::LeftButton);
            LetClosedWindowsGo();
            QVERIFY(w.isEnabled());
        }
    }

    void afterClosingTheWatchStartsAfresh() {
        KESTSSS_IN_FRESH_COPY(CopyEnd::Passes);
        SaverWindow& w = Prepare();
        // The picture is held still at 0, 0 so that the clicks and moves below don't depend on
        // where the animation has taken it.
        w.MoveTimer().stop();
        w.MovePicture(0, 0);
        QTest::mouseClick(&w, Qt::LeftButton, {}, {600, 400});
        PasswordPrompt* first = OpenPrompt();
        QVERIFY(first != nullptr);
        Type(*first, QStringLiteral("wrong"));
        // The wrong try changes the caption and starts a refusal delay, and the time limit must
        // close the prompt even so. The second prompt then has to show the first caption, an empty
        // field and a full minute.
        QTest::keyClick(&first->PasswordField(), Qt::Key_Return);
        first->PromptTimedOut();
        LetClosedWindowsGo();

        // One click opens a fresh prompt at once.
        QTest::mouseClick(&w, Qt::LeftButton, {}, {600, 400});
        PasswordPrompt* second = OpenPrompt();
        QVERIFY(second != nullptr);
        QCOMPARE(second->windowTitle(), QString::fromLatin1(PromptCaption));
        QVERIFY(second->PasswordField().text().isEmpty());
        QVERIFY(second->PromptTimer().remainingTime() > 59000);
        QTest::mouseClick(&second->CancelButton(), Qt::LeftButton);
        LetClosedWindowsGo();

        // Movement counts from the start again: the first two moves never open it.
        for (QPoint at : {QPoint(200, 200), QPoint(300, 300)}) {
            QTest::mouseMove(w.windowHandle(), at);
            QCOMPARE(OpenPrompt(), nullptr);
        }
        // The third move opens the prompt, since the count began again at zero when the last one
        // closed. cleanup() deletes the prompt left open here.
        QTest::mouseMove(w.windowHandle(), {400, 400});
        QVERIFY(OpenPrompt() != nullptr);
    }
};

}  // namespace kestsss

// QTEST_MAIN makes the QApplication that the windows need. The .moc file is included below because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(kestsss::PasswordPromptTest)
#include "password_prompt_test.moc"
