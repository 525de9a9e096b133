#include "program/tick_thread.h"

#include <pthread.h>

#include <QMetaObject>
#include <cerrno>
#include <ctime>

namespace kestsss::platform {
namespace {

constexpr long NanosecondsPerSecond = 1'000'000'000;

timespec Later(timespec time, std::chrono::nanoseconds by) {
    const long long nanoseconds = time.tv_nsec + by.count();
    time.tv_sec += static_cast<time_t>(nanoseconds / NanosecondsPerSecond);
    time.tv_nsec = static_cast<long>(nanoseconds % NanosecondsPerSecond);
    return time;
}

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

void SleepUntil(const timespec& due) {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
    }
}

}  // namespace

TickThread::TickThread(std::chrono::microseconds interval, std::function<void()> tick)
    : interval_(interval), tick_(std::move(tick)) {}

TickThread::~TickThread() {
    Stop();
}

void TickThread::Start() {
    if (thread_.joinable()) {
        return;
    }
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
}

void TickThread::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    {
        const std::lock_guard held(lock_);
        stopping_ = true;
    }
    handedWorkDone_.notify_all();
    thread_.join();
}

void TickThread::Run() {
    // Named, so that the ticks' thread can be told from the others in /proc and in a profile.
    pthread_setname_np(pthread_self(), "kestsss-ticks");
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    due = Later(due, interval_);
    for (;;) {
        SleepUntil(due);
        if (stopping_) {
            return;
        }
        tick_();
        due = Later(due, interval_);
        if (timespec now{}; clock_gettime(CLOCK_MONOTONIC, &now) == 0 && Before(due, now)) {
            due = Later(now, interval_);
        }
    }
}

void TickThread::RunOnUiThread(const std::function<void()>& work) {
    std::unique_lock held(lock_);
    workDone_ = false;
    // A stopped clock's work is not run: Stop has returned, and what the work refers to may
    // be gone. The posted call itself goes with the context, which this object owns.
    QMetaObject::invokeMethod(
        &uiThreadContext_,
        [this, &work] {
            {
                const std::lock_guard check(lock_);
                if (stopping_) {
                    return;
                }
            }
            work();
            {
                const std::lock_guard done(lock_);
                workDone_ = true;
            }
            handedWorkDone_.notify_all();
        },
        Qt::QueuedConnection);
    handedWorkDone_.wait(held, [this] { return workDone_ || stopping_; });
}

}  // namespace kestsss::platform
