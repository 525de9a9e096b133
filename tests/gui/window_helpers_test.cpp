// PauseSeconds and CenterWindow on a real event loop and real windows.
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "common/window_helpers.h"
#include "program/clock.h"
#include "x11/window_placement.h"

namespace kestsss {

// Checks PauseSeconds against a running event queue and CenterWindow against windows that are
// really shown. The pause cases go through Pause, which returns the seconds the call took, and
// compare that with bounds that leave room for timer jitter.
class WindowHelpersTest : public QObject {
    Q_OBJECT

    static double Pause(double seconds) {
        // Qt's own timer does the measuring, so a program clock set for testing cannot distort the
        // result.
        QElapsedTimer clock;
        clock.start();
        PauseSeconds(seconds);
        return static_cast<double>(clock.elapsed()) / 1000.0;
    }

  private slots:
    // Qt Test calls this after each test function, failed ones included, so a set clock never
    // reaches the next case.
    void cleanup() { platform::ResetClock(); }

    void aPauseAcrossMidnightLastsItsLength() {
        // Starts 0.3 s before midnight, so a 0.6 s pause ends about 0.3 s into the next day, where
        // seconds since midnight have dropped from 86399.7 to 0.3.
        platform::SetClockForTesting({2026, 12, 31, 23, 59, 59, 0.7});
        const double waited = Pause(0.6);
        QVERIFY2(waited >= 0.59 && waited < 1.5, qPrintable(QString::number(waited)));
        QVERIFY(platform::SecondsSinceMidnight() < 1.0);  // the clock did pass midnight
    }

    void messagesAreHandledDuringAPause() {
        bool fired = false;
        QTimer::singleShot(50, [&] { fired = true; });
        const double waited = Pause(0.2);
        QVERIFY(fired);
        QVERIFY(waited >= 0.19);
    }

    void aPauseOfZeroOrLessReturnsWithoutHandlingMessages() {
        for (double seconds : {0.0, -3.0}) {
            bool fired = false;
            QTimer::singleShot(0, [&] { fired = true; });
            QVERIFY(Pause(seconds) < 0.05);
            QVERIFY(!fired);
            // Firing now proves the timer was pending throughout the pause.
            QCoreApplication::processEvents();
            QVERIFY(fired);
        }
    }

    void centerWindowCentresUnlessMaximised() {
        QWidget window;
        window.resize(300, 100);
        window.show();
        CenterWindow(window);
        const int screenWidth = platform::GetSystemMetrics(platform::SM_CXSCREEN);
        const int screenHeight = platform::GetSystemMetrics(platform::SM_CYSCREEN);
        const QRect frame = window.frameGeometry();
        QCOMPARE(frame.left(), (screenWidth - frame.width()) / 2);
        QCOMPARE(frame.top(), (screenHeight - frame.height()) / 2);

        QWidget maximised;
        maximised.showMaximized();
        // Maximising may take effect late, so the position is read only afterwards.
        QTRY_VERIFY(maximised.isMaximized());
        const QPoint before = maximised.pos();
        CenterWindow(maximised);
        QCOMPARE(maximised.pos(), before);
    }
};

}  // namespace kestsss

QTEST_MAIN(kestsss::WindowHelpersTest)
#include "window_helpers_test.moc"
