// The input watch on a real saver window: clicks, keys and pointer movement on the window,
// its moving picture and the cover window of a second screen, under the settings that decide
// whether input is ignored, ends the run or opens the password prompt.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <memory>
#include <vector>

#include "fresh_copy.h"
#include "saver/cover_window.h"
#include "saver/saver_window.h"
#include "settings/settings.h"
#include "support/temp_windows_dir.h"
#include "unlock/input_watch.h"
#include "unlock/password_prompt.h"

namespace kestsss {

// Sends synthetic clicks, keys and pointer moves to a real SaverWindow and to the cover on a
// second offscreen screen, then checks whether the input was ignored, opened a PasswordPrompt or
// ended the process. Each test function passes through KESTSSS_IN_FRESH_COPY: the parent judges
// how the copy ended and returns, while the copy calls Prepare, gives the input and compares. Data
// rows carry the expected outcome, which CopyEndFor turns into the expected end of the copy. The
// state behind InputWatch() belongs to the process, not to a window, so init resets it. main must
// describe the two screens before QApplication is built.
enum class Outcome { Ignored, PromptOpens, RunEnds };
// Names what Give sends and to which widget. The two cover inputs need the second screen that main
// configures, because they go straight to the cover window.
enum class Input {
    WindowClick,
    WindowKey,
    ModifierKeyAlone,
    AltF4,
    Tab,
    PictureClick,
    PictureKey,
    CoverClick,
    CoverKey,
};
// Says what the points passed to MoveOn are relative to. Picture and Notice points are offsets
// within that element, but the event still enters through the saver window.
enum class MoveTarget { Window, Picture, Notice, Cover };

}  // namespace kestsss

// QFETCH and the data columns carry these enums as metatypes. The macro specializes a Qt template,
// so it has to stand outside namespace kestsss.
Q_DECLARE_METATYPE(kestsss::Outcome)
Q_DECLARE_METATYPE(kestsss::Input)
Q_DECLARE_METATYPE(kestsss::MoveTarget)

namespace kestsss {
namespace {

using Settings = std::vector<std::pair<std::string_view, QString>>;

// Points on the saver window away from the moving picture, which the tests keep still in
// the top-left corner.
constexpr QPoint OpenGround{600, 400};

// Ignored and PromptOpens both leave the process running, so for them the copy must report a pass.
// Only RunEnds expects exit code 0 with no totals printed.
test::CopyEnd CopyEndFor(Outcome outcome) {
    return outcome == Outcome::RunEnds ? test::CopyEnd::EndsTheRun : test::CopyEnd::Passes;
}

// Gathers the prompts that are visible now; a hidden one that has not been deleted yet does not
// count. The order is that of Qt's widget list, so the tests rely on the count or on a single
// entry.
std::vector<PasswordPrompt*> OpenPrompts() {
    std::vector<PasswordPrompt*> prompts;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* prompt = qobject_cast<PasswordPrompt*>(window); prompt && prompt->isVisible()) {
            prompts.push_back(prompt);
        }
    }
    return prompts;
}

// Returns the first cover found, or null when there is none. One is enough, as main configures a
// single screen besides the primary one.
CoverWindow* SecondScreenCover() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* cover = dynamic_cast<CoverWindow*>(window)) {
            return cover;
        }
    }
    return nullptr;
}

// Sends the events to the widget itself, so its own event handling is tested rather than a direct
// call into the watch. Where the input ends the run, the process is gone before the caller's next
// check.
void Give(SaverWindow& w, Input input) {
    CoverWindow* cover = SecondScreenCover();
    switch (input) {
        case Input::WindowClick:
            QTest::mouseClick(&w, Qt::LeftButton, {}, OpenGround);
            break;
        case Input::WindowKey:
            QTest::keyClick(&w, Qt::Key_A);
            break;
        case Input::ModifierKeyAlone:  // a key going down that is no character
            // Only the press is sent, without a release, so whatever happens must come from the
            // key going down.
            QTest::keyPress(&w, Qt::Key_Shift);
            break;
        case Input::AltF4:
            // QTest delivers this as plain key events, so no window manager turns it into a
            // request to close the window.
            QTest::keyClick(&w, Qt::Key_F4, Qt::AltModifier);
            break;
        case Input::Tab:
            // QWidget normally uses Tab to move the focus before a key press handler sees it. This
            // case shows that the key still counts as input.
            QTest::keyClick(&w, Qt::Key_Tab);
            break;
        case Input::PictureClick:
            QTest::mouseClick(&w.MovingPicture(), Qt::LeftButton);
            break;
        case Input::PictureKey:
            QTest::keyClick(&w.MovingPicture(), Qt::Key_A);
            break;
        case Input::CoverClick:
            // In the cover's own coordinates, inside the 640 by 480 second screen.
            QTest::mouseClick(cover, Qt::LeftButton, {}, QPoint(300, 200));
            break;
        case Input::CoverKey:
            QTest::keyClick(cover, Qt::Key_A);
            break;
    }
}

}  // namespace

// QTest calls init and cleanup around each data row, in the parent as well as in the copy. The
// parent holds the temporary directory and never a window; the copy holds a window and no
// directory of its own.
class InputWatchTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempWindowsDir> dir_;
    std::unique_ptr<SaverWindow> window_;

    // Writes the settings before the window is built and prepared, so the run starts under them.
    // They are written in order and a later entry wins: the movement test passes an empty Speed to
    // replace the "5" written first, which brings the notice up. The returned reference is good
    // until cleanup.
    SaverWindow& Prepare(const Settings& settings) {
        WriteSetting(SettingsSection, key::Speed, "5", SettingsFile);  // no first-run notice
        for (const auto& [key, value] : settings) {
            WriteSetting(SettingsSection, key, value.toStdString(), SettingsFile);
        }
        window_ = std::make_unique<SaverWindow>();
        window_->PrepareSaverRun();
        // With the timer running, the picture could drift under a point that a test uses for the
        // window or the notice. Stopping it first also keeps the picture in the corner where the
        // next line puts it.
        window_->MoveTimer().stop();
        window_->MovePicture(0, 0);
        return *window_;
    }

    // Moves go to the QWindow and not to a widget, so Qt itself picks the widget under the point,
    // as it does for a real pointer.
    void MoveOn(MoveTarget target, QPoint at) {
        switch (target) {
            case MoveTarget::Window:
                QTest::mouseMove(window_->windowHandle(), at);
                break;
            case MoveTarget::Picture:  // through the window, to the picture under the point
                QTest::mouseMove(window_->windowHandle(), window_->MovingPicture().pos() + at);
                break;
            case MoveTarget::Notice:  // through the window, to the first-run notice
                // Were the notice hidden, the move would land on the window beneath it, which
                // gives the same outcomes, and the notice rows would pass without testing the
                // notice.
                QVERIFY(window_->FirstRunNotice().isVisible());
                QTest::mouseMove(window_->windowHandle(), window_->FirstRunNotice().pos() + at);
                break;
            case MoveTarget::Cover:
                // The point is relative to the cover, so the second screen's x offset of 800 is
                // not added.
                QTest::mouseMove(SecondScreenCover()->windowHandle(), at);
                break;
        }
    }

    // In the copy, where the run has not ended (yet).
    void VerifyOutcome(Outcome expected) {
        // Reaching this line means the process outlived the input. The failure makes the copy
        // print its totals, so EndedTheRun is false in the parent and the parent's test fails too.
        if (expected == Outcome::RunEnds) {
            QFAIL("the run went on");
        }
        const bool promptOpen = expected == Outcome::PromptOpens;
        QCOMPARE(OpenPrompts().size(), promptOpen ? 1u : 0u);
        // An open prompt goes together with a disabled saver window; ignored input must leave the
        // window enabled.
        QCOMPARE(window_->isEnabled(), !promptOpen);
    }

    // A dropped reference reads as (0, 0), the same as one that was never recorded.
    void VerifyReference(int x, int y) {
        QCOMPARE(InputWatch().ReferenceX, x);
        QCOMPARE(InputWatch().ReferenceY, y);
    }

  private slots:
    void init() {
        // The copy works in the parent's directory, so it must not make another. The parent's
        // directory exists by the time the copy starts, because init runs before the test
        // function.
        if (!test::InFreshCopy()) {
            dir_ = std::make_unique<test::TempWindowsDir>();
        }
        InputWatch() = InputWatchState{};
    }
    // Prompts go first, so none outlives the saver window it was opened over, and the directory
    // with the settings goes last. OpenPrompts returns its own list, so deleting while walking
    // through it is fine. In the parent there is no window, and only the directory is released.
    void cleanup() {
        for (PasswordPrompt* prompt : OpenPrompts()) {
            delete prompt;
        }
        window_.reset();
        dir_.reset();
    }

    // The cover rows in the other tests rest on this one: without the second screen,
    // SecondScreenCover returns null.
    void theSecondScreenIsCovered() {
        KESTSSS_IN_FRESH_COPY(test::CopyEnd::Passes);
        Prepare({});
        QVERIFY(SecondScreenCover() != nullptr);
        QVERIFY(SecondScreenCover()->isVisible());
    }

    // For clicks and keys an empty PWProtected acts like "0" and ends the run, while "1" and "2"
    // both open the prompt. The two differ only for movement, which movement_data covers.
    void clicksAndKeys_data() {
        QTest::addColumn<Input>("input");
        QTest::addColumn<QString>("ignoreMouse");
        QTest::addColumn<QString>("ignoreKeyboard");
        QTest::addColumn<QString>("protection");
        QTest::addColumn<Outcome>("outcome");
        using enum Input;
        using enum Outcome;
        QTest::newRow("click, PWProtected 0") << WindowClick << ""
                                              << ""
                                              << "0" << RunEnds;
        QTest::newRow("click, PWProtected empty") << WindowClick << ""
                                                  << ""
                                                  << "" << RunEnds;
        QTest::newRow("click, PWProtected 1") << WindowClick << ""
                                              << ""
                                              << "1" << PromptOpens;
        QTest::newRow("click, PWProtected 2") << WindowClick << ""
                                              << ""
                                              << "2" << PromptOpens;
        QTest::newRow("key, PWProtected 0") << WindowKey << ""
                                            << ""
                                            << "0" << RunEnds;
        QTest::newRow("key, PWProtected 1") << WindowKey << ""
                                            << ""
                                            << "1" << PromptOpens;
        QTest::newRow("key, PWProtected 2") << WindowKey << ""
                                            << ""
                                            << "2" << PromptOpens;
        QTest::newRow("shift alone, PWProtected 1") << ModifierKeyAlone << ""
                                                    << ""
                                                    << "1" << PromptOpens;
        QTest::newRow("shift alone, PWProtected 0") << ModifierKeyAlone << ""
                                                    << ""
                                                    << "0" << RunEnds;
        QTest::newRow("Alt+F4, PWProtected 1") << AltF4 << ""
                                               << ""
                                               << "1" << PromptOpens;
        QTest::newRow("Tab, PWProtected 0") << Tab << ""
                                            << ""
                                            << "0" << RunEnds;
        QTest::newRow("picture click, PWProtected 0") << PictureClick << ""
                                                      << ""
                                                      << "0" << RunEnds;
        QTest::newRow("picture click, PWProtected 1") << PictureClick << ""
                                                      << ""
                                                      << "1" << PromptOpens;
        QTest::newRow("picture key, PWProtected 1") << PictureKey << ""
                                                    << ""
                                                    << "1" << PromptOpens;
        QTest::newRow("cover click, PWProtected 1") << CoverClick << ""
                                                    << ""
                                                    << "1" << PromptOpens;
        QTest::newRow("cover key, PWProtected 0") << CoverKey << ""
                                                  << ""
                                                  << "0" << RunEnds;

        // From here on one or both ignore settings are on. With PWProtected "0", input that
        // slipped through would end the copy without totals, and the parent would see that it did
        // not pass.
        QTest::newRow("Ignore Mouse: click") << WindowClick << "True"
                                             << ""
                                             << "0" << Ignored;
        QTest::newRow("Ignore Mouse: picture click") << PictureClick << "True"
                                                     << ""
                                                     << "0" << Ignored;
        QTest::newRow("Ignore Mouse: cover click") << CoverClick << "True"
                                                   << ""
                                                   << "1" << Ignored;
        // Together with its keyboard counterpart below, this shows that each setting holds back
        // its own kind of input and leaves the other alone.
        QTest::newRow("Ignore Mouse: keys still act") << WindowKey << "True"
                                                      << ""
                                                      << "0" << RunEnds;
        // Only the exact spelling "True" turns the setting on; "true" counts as off, so the click
        // ends the run.
        QTest::newRow("Ignore Mouse in lower case ignores nothing") << WindowClick << "true"
                                                                    << ""
                                                                    << "0" << RunEnds;
        QTest::newRow("Ignore Keyboard: key") << WindowKey << ""
                                              << "True"
                                              << "0" << Ignored;
        QTest::newRow("Ignore Keyboard: shift alone") << ModifierKeyAlone << ""
                                                      << "True"
                                                      << "1" << Ignored;
        QTest::newRow("Ignore Keyboard: picture key") << PictureKey << ""
                                                      << "True"
                                                      << "0" << Ignored;
        QTest::newRow("Ignore Keyboard: cover key") << CoverKey << ""
                                                    << "True"
                                                    << "0" << Ignored;
        QTest::newRow("Ignore Keyboard: the mouse still acts") << WindowClick << ""
                                                               << "True"
                                                               << "1" << PromptOpens;
        QTest::newRow("both ignored: click") << WindowClick << "True"
                                             << "True"
                                             << "0" << Ignored;
        QTest::newRow("both ignored: key") << WindowKey << "True"
                                           << "True"
                                           << "0" << Ignored;
    }
    // The values are fetched above the macro because the parent needs the outcome to judge the
    // copy. The copy is started with the function name and row tag, so it fetches the same row.
    void clicksAndKeys() {
        QFETCH(Input, input);
        QFETCH(QString, ignoreMouse);
        QFETCH(QString, ignoreKeyboard);
        QFETCH(QString, protection);
        QFETCH(Outcome, outcome);
        KESTSSS_IN_FRESH_COPY(CopyEndFor(outcome));
        SaverWindow& w = Prepare({{key::IgnoreMouse, ignoreMouse},
                                  {key::IgnoreKeyboard, ignoreKeyboard},
                                  {key::PWProtected, protection}});
        // A click is a button going down and a click, a character key a key going down and
        // a key press: each pair opens one prompt.
        Give(w, input);
        VerifyOutcome(outcome);
    }

    // The first click opens the prompt. Six further inputs and three distant moves, which would
    // act if no prompt were open, must then change nothing. The closing comparison is by pointer,
    // so an additional prompt fails it and so does a different one.
    void inputWhileThePromptIsOpenDoesNothing() {
        KESTSSS_IN_FRESH_COPY(test::CopyEnd::Passes);
        SaverWindow& w = Prepare({{key::PWProtected, "1"}});
        Give(w, Input::WindowClick);
        QCOMPARE(OpenPrompts().size(), 1u);
        PasswordPrompt* prompt = OpenPrompts().front();
        for (Input input : {Input::WindowClick, Input::WindowKey, Input::PictureClick,
                            Input::PictureKey, Input::CoverClick, Input::CoverKey}) {
            Give(w, input);
        }
        for (QPoint at : {QPoint(200, 200), QPoint(400, 400), QPoint(600, 200)}) {
            MoveOn(MoveTarget::Window, at);
        }
        QCOMPARE(OpenPrompts(), std::vector<PasswordPrompt*>{prompt});
        // Zero shows that moves are turned away before the count goes up, not merely kept below
        // the number that opens a prompt.
        QCOMPARE(InputWatch().PointerMoveCount, 0);
    }

    // Each row brackets the threshold S: a distance equal to S does not count, a slightly larger
    // one does. The values 1 and 50 are taken as they stand, while 0, 51, empty and "abc" all
    // behave like 1.
    void sensitivity_data() {
        QTest::addColumn<QString>("sensitivity");
        QTest::addColumn<double>("notCounted");  // the largest distance that does not count
        QTest::addColumn<double>("counted");
        QTest::newRow("1") << "1" << 1.0 << 1.5;
        // Cut to 7, the setting would let 7.5 count; rounded to 8, it would keep 7.6 from
        // counting. Only a threshold of 7.5 passes both.
        QTest::newRow("7.5 keeps its fraction") << "7.5" << 7.5 << 7.6;
        QTest::newRow("10") << "10" << 10.0 << 11.0;
        QTest::newRow("50") << "50" << 50.0 << 51.0;
        QTest::newRow("0 is out of range") << "0" << 1.0 << 1.5;
        QTest::newRow("51 is out of range") << "51" << 1.0 << 1.5;
        QTest::newRow("empty") << "" << 1.0 << 1.5;
        QTest::newRow("not a number") << "abc" << 1.0 << 1.5;
    }
    // Calls ReactToPointerMove directly because QTest's moves take whole pixels, and the
    // thresholds need fractions.
    void sensitivity() {
        QFETCH(QString, sensitivity);
        QFETCH(double, notCounted);
        QFETCH(double, counted);
        KESTSSS_IN_FRESH_COPY(test::CopyEnd::Passes);
        // With "PWProtected" 2 movement never acts, and only the reference point shows
        // whether an event counted as moved: it stays, or it is dropped.
        SaverWindow& w = Prepare({{key::Sensitivity, sensitivity}, {key::PWProtected, "2"}});
        const QPointF reference(300, 300);
        for (QPointF direction : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)}) {
            for (const auto& [distance, countsAsMoved] :
                 {std::pair{notCounted, false}, std::pair{counted, true}}) {
                // The pass before leaves either a reference or a dropped one behind, so each
                // distance starts from a cleared state and records (300, 300) anew.
                InputWatch() = InputWatchState{};
                ReactToPointerMove(w, w.RunElements(), reference.x(), reference.y());
                const QPointF to = reference + direction * distance;
                ReactToPointerMove(w, w.RunElements(), to.x(), to.y());
                // With S at 7.5 and the direction to the left, the pointer goes to (292.5, 300),
                // which does not count and drops the reference to (0, 0). At (292.4, 300) it
                // counts, and (300, 300) stays.
                const int kept = countsAsMoved ? 300 : 0;
                VerifyReference(kept, kept);
            }
        }
        // Both directions at once, each within S, do not count either.
        InputWatch() = InputWatchState{};
        ReactToPointerMove(w, w.RunElements(), 300, 300);
        // With S at 50 this goes to (350, 250), about 70.7 pixels away in a straight line. It
        // still does not count, so each axis is compared with S by itself.
        ReactToPointerMove(w, w.RunElements(), 300 + notCounted, 300 - notCounted);
        VerifyReference(0, 0);
    }

    void movement_data() {
        QTest::addColumn<QString>("protection");
        QTest::addColumn<QString>("ignoreMouse");
        QTest::addColumn<MoveTarget>("target");
        QTest::addColumn<QList<QPoint>>("moves");
        QTest::addColumn<Outcome>("outcome");
        // 0 stands for a row in which no prompt may open at any point.
        QTest::addColumn<int>("promptAfterMove");  // counted from 1
        using enum MoveTarget;
        using enum Outcome;
        // Neighbouring points differ by at least 100 on each axis, far beyond S. Five moves are
        // more than a protected run needs, so rows that expect nothing have given the prompt every
        // chance to open.
        const QList<QPoint> farApart{{200, 200}, {300, 300}, {400, 400}, {500, 500}, {600, 200}};
        QTest::newRow("unprotected: the second move beyond S ends the run")
            << "0"
            << "" << Window << QList<QPoint>{{200, 200}, {300, 300}} << RunEnds << 0;
        QTest::newRow("PWProtected empty: likewise")
            << ""
            << "" << Window << QList<QPoint>{{200, 200}, {300, 300}} << RunEnds << 0;
        // The point (200, 200) is recorded, (201, 201) lies within S and drops it, (202, 202) is
        // recorded anew, and so on. The drift of 4 pixels is never measured as a whole.
        QTest::newRow("unprotected: a slow drift never counts")
            << "0"
            << "" << Window
            << QList<QPoint>{{200, 200}, {201, 201}, {202, 202}, {203, 203}, {204, 204}} << Ignored
            << 0;
        // The second move is already beyond S, but a count of 2 is not enough in a protected run;
        // the third move meets both conditions.
        QTest::newRow("protected: the third move opens the prompt")
            << "1"
            << "" << Window << farApart << PromptOpens << 3;
        // Move 2 drops the reference, so move 3 can only record (400, 400) although the count is
        // high enough. Move 4 is the first that has something to be compared with.
        QTest::newRow("protected: a second move within S makes it the fourth")
            << "1"
            << "" << Window << QList<QPoint>{{200, 200}, {201, 200}, {400, 400}, {500, 500}}
            << PromptOpens << 4;
        QTest::newRow("PWProtected 2: movement never opens the prompt")
            << "2"
            << "" << Window << farApart << Ignored << 0;
        QTest::newRow("Ignore Mouse: movement is ignored")
            << "0"
            << "True" << Window << farApart << Ignored << 0;
        // The points lie far more than S apart in an unprotected run, so they would end it if the
        // picture passed them on to the watch.
        QTest::newRow("over the picture movement is not watched")
            << "0"
            << "" << Picture << QList<QPoint>{{10, 10}, {90, 115}, {10, 115}} << Ignored << 0;
        // Points of the notice right of the picture, which stands in the corner.
        QTest::newRow("unprotected: movement over the first-run notice counts")
            << "0"
            << "" << Notice << QList<QPoint>{{150, 10}, {300, 30}} << RunEnds << 0;
        QTest::newRow("protected: over the first-run notice the third move opens the prompt")
            << "1"
            << "" << Notice << QList<QPoint>{{150, 5}, {250, 20}, {340, 35}, {200, 10}}
            << PromptOpens << 3;
        QTest::newRow("movement on the cover window counts")
            << "0"
            << "" << Cover << QList<QPoint>{{100, 100}, {300, 300}} << RunEnds << 0;
    }
    // Checks the prompts after each move and not just at the end, so a prompt that opens too early
    // fails as well as one that opens late or twice.
    void movement() {
        QFETCH(QString, protection);
        QFETCH(QString, ignoreMouse);
        QFETCH(MoveTarget, target);
        QFETCH(QList<QPoint>, moves);
        QFETCH(Outcome, outcome);
        QFETCH(int, promptAfterMove);
        KESTSSS_IN_FRESH_COPY(CopyEndFor(outcome));
        Settings settings{{key::PWProtected, protection}, {key::IgnoreMouse, ignoreMouse}};
        if (target == MoveTarget::Notice) {
            settings.push_back({key::Speed, ""});  // the notice shows
        }
        Prepare(settings);
        for (int move = 1; move <= moves.size(); ++move) {
            MoveOn(target, moves[move - 1]);
            // With promptAfterMove 3, moves 1 and 2 expect no prompt and every later move expects
            // exactly one. In rows that end the run, the process is gone before the list is
            // finished.
            const bool promptOpen = promptAfterMove != 0 && move >= promptAfterMove;
            QCOMPARE(OpenPrompts().size(), promptOpen ? 1u : 0u);
        }
        VerifyOutcome(outcome);
        // Ignored movement is not even counted.
        if (ignoreMouse == "True" || target == MoveTarget::Picture) {
            QCOMPARE(InputWatch().PointerMoveCount, 0);
        }
    }

    void moveCountStartsAgainAtFiveAboveTheCap() {
        KESTSSS_IN_FRESH_COPY(test::CopyEnd::Passes);
        Prepare({{key::PWProtected, "1"}});
        // The fields are the move count and then the reference. The next move, 200 pixels away on
        // both axes, counts as moved and takes the count past the cap.
        InputWatch() = InputWatchState{MoveCountCap, 200, 200};
        MoveOn(MoveTarget::Window, {400, 400});
        QCOMPARE(InputWatch().PointerMoveCount, MoveCountRestart);
        QCOMPARE(MoveCountRestart, 5);
        // Above MovesBeforePrompt: the long run's movement still opens the prompt.
        QCOMPARE(OpenPrompts().size(), 1u);
    }

    // 100.6 becomes 101 and 199.4 becomes 199, so the coordinates are rounded to the nearest whole
    // number, not cut. The first move has nothing to compare with, so even an unprotected run goes
    // on.
    void theFirstMoveRecordsARoundedReference() {
        KESTSSS_IN_FRESH_COPY(test::CopyEnd::Passes);
        SaverWindow& w = Prepare({{key::PWProtected, "0"}});
        ReactToPointerMove(w, w.RunElements(), 100.6, 199.4);
        VerifyReference(101, 199);
        QCOMPARE(InputWatch().PointerMoveCount, 1);
    }

    // (0, 0) doubles as the mark for no reference, so the move after one to the origin is treated
    // like a first move. The count still reaches 2, since it goes up whether or not a comparison
    // took place.
    void aReferenceAtTheOriginIsNoReference() {
        KESTSSS_IN_FRESH_COPY(test::CopyEnd::Passes);
        SaverWindow& w = Prepare({{key::PWProtected, "0"}});
        ReactToPointerMove(w, w.RunElements(), 0, 0);
        // Compared with (0, 0) this would end the run; it records a new reference instead.
        ReactToPointerMove(w, w.RunElements(), 300, 300);
        VerifyReference(300, 300);
        QCOMPARE(InputWatch().PointerMoveCount, 2);
    }
};

}  // namespace kestsss

// Two offscreen screens, so that the run covers the second one with a cover window.
int main(int argc, char** argv) {
    // The parent and its copy both run main while the other is alive, so the process ID keeps
    // their configuration files apart.
    const QString configuration = QDir::temp().filePath(
        QStringLiteral("kestsss-two-screens-%1.json").arg(QCoreApplication::applicationPid()));
    {
        QFile file(configuration);
        if (!file.open(QIODevice::WriteOnly)) {
            // Must not be 0: a copy that ended with 0 and no totals would be taken for one whose
            // run had ended.
            return 2;
        }
        file.write(R"({"screens": [
            {"name": "primary", "x": 0, "y": 0, "width": 800, "height": 600},
            {"name": "second", "x": 800, "y": 0, "width": 640, "height": 480}]})");
    }
    // QApplication loads the platform plugin in its constructor, so the variable has to be set
    // before that. The block above has closed the file by now, so its text is written out.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + configuration.toLocal8Bit());
    QApplication application(argc, argv);
    // The screens exist once QApplication is built. Removing the file after qExec would leave it
    // behind in each copy whose run ends the process.
    QFile::remove(configuration);
    kestsss::InputWatchTest test;
    // In a copy, argv holds the function and row given by RunInFreshCopy, so only that one runs.
    return QTest::qExec(&test, argc, argv);
}

#include "input_watch_test.moc"
