#include "common/window_helpers.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include "program/clock.h"
#include "x11/window_placement.h"
#include "settings/settings.h"

namespace kestsss {
namespace {
constexpr double SecondsPerDay = 24 * 60 * 60;
// Longest time one turn of the pause sleeps waiting for a message before it looks at the
// clock again.
constexpr int PauseTurnMilliseconds = 5;
}  // namespace

void CenterWindow(QWidget& window) {
    if (window.isMinimized() || window.isMaximized()) {
        return;
    }
    const int screenWidth = platform::GetSystemMetrics(platform::SM_CXSCREEN);
    const int screenHeight = platform::GetSystemMetrics(platform::SM_CYSCREEN);
    const QSize size = window.frameGeometry().size();
    window.move(static_cast<int>(RoundHalfEven((screenWidth - size.width()) / 2.0)),
                static_cast<int>(RoundHalfEven((screenHeight - size.height()) / 2.0)));
}

void PauseSeconds(double seconds) {
    double start = platform::SecondsSinceMidnight();
    if (!(seconds > 0)) {
        return;
    }
    // The wake-up timer bounds each turn's sleep, so that the pause neither spins a core nor
    // oversleeps its end.
    QTimer wakeUp;
    wakeUp.start(PauseTurnMilliseconds);
    while (platform::SecondsSinceMidnight() - start < seconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (platform::SecondsSinceMidnight() < start) {
            start -= SecondsPerDay;
        }
    }
}

}  // namespace kestsss
