// The movement's clock: ticks on a thread of their own, and work handed from a tick to the
// user-interface thread.
#include "program/tick_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <vector>

namespace kestsss::platform {
namespace {

using namespace std::chrono_literals;

// Runs the user-interface thread's events until `done` or 5 s.
template <typename Done>
bool ProcessEventsUntil(Done done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}

class TickThreadTest : public ::testing::Test {
  protected:
    int argc_ = 1;
    char name_[16] = "unit_tests";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication application_{argc_, argv_};
};

TEST_F(TickThreadTest, TicksOffTheUiThreadAndNoneAfterStop) {
    std::atomic<int> ticks = 0;
    std::atomic<bool> onUiThread = false;
    QThread* const ui = QThread::currentThread();
    TickThread clock(10ms, [&] {
        onUiThread = onUiThread || QThread::currentThread() == ui;
        ++ticks;
    });
    clock.Start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return ticks >= 5; }));
    clock.Stop();
    const int stopped = ticks;
    QThread::msleep(50);
    EXPECT_EQ(ticks, stopped);
    EXPECT_FALSE(onUiThread);
}

// The work sees what the tick left, and the tick goes on only once the work has run.
TEST_F(TickThreadTest, HandedWorkRunsOnTheUiThreadWhileTheTickWaits) {
    QThread* const ui = QThread::currentThread();
    std::vector<const char*> order;  // written by one thread at a time
    bool ranOnUiThread = false;
    std::atomic<bool> handedOnce = false;
    std::atomic<bool> tickEnded = false;
    TickThread* running = nullptr;
    TickThread clock(10ms, [&] {
        if (handedOnce.exchange(true)) {
            return;
        }
        order.push_back("tick");
        running->RunOnUiThread([&] {
            ranOnUiThread = QThread::currentThread() == ui;
            order.push_back("work");
        });
        order.push_back("tick goes on");
        tickEnded = true;
    });
    running = &clock;
    clock.Start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return tickEnded.load(); }));
    clock.Stop();
    EXPECT_TRUE(ranOnUiThread);
    EXPECT_EQ(order, (std::vector<const char*>{"tick", "work", "tick goes on"}));
}

// A window that goes while a tick waits for its work (the user-interface thread is then
// busy with the going) must not wait for ever, and the work must not run after it.
TEST_F(TickThreadTest, StopWhileATickWaitsForTheUiThreadEndsAndDropsTheWork) {
    std::atomic<bool> waiting = false;
    std::atomic<bool> workRan = false;
    {
        TickThread* running = nullptr;
        TickThread clock(10ms, [&] {
            if (!waiting.exchange(true)) {
                running->RunOnUiThread([&] { workRan = true; });
            }
        });
        running = &clock;
        clock.Start();
        while (!waiting) {
            QThread::msleep(1);
        }
        clock.Stop();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(workRan);
}

// A tick that runs late (an edge sound holds the step for its length) is not followed by a
// burst of the ticks that fell due meanwhile.
TEST_F(TickThreadTest, TicksThatFellDueDuringALateOneAreNotMadeUp) {
    std::atomic<int> ticks = 0;
    std::atomic<bool> lateOneEnded = false;
    TickThread clock(10ms, [&] {
        if (++ticks == 1) {
            QThread::msleep(200);
            lateOneEnded = true;
        }
    });
    clock.Start();
    while (!lateOneEnded) {
        QThread::msleep(1);
    }
    QThread::msleep(25);
    clock.Stop();
    // Twenty fell due during the late one; at most the few of the 25 ms after it came.
    EXPECT_LE(ticks, 5);
}

}  // namespace
}  // namespace kestsss::platform
