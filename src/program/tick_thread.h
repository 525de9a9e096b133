// A clock on a thread of its own: calls a function at fixed intervals, woken by the kernel at
// set times. A timer of the user-interface thread's event loop costs several times what a
// small step does, on every tick: the loop's timer lists, GLib's sources and the posted
// events are gone through at each wake-up. Here a tick is one wait and the step itself.
#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kestsss::platform {

class TickThread {
  public:
    // `tick` runs on the thread; made on the user-interface thread.
    TickThread(std::chrono::microseconds interval, std::function<void()> tick);
    ~TickThread();
    TickThread(const TickThread&) = delete;
    TickThread& operator=(const TickThread&) = delete;

    // The first tick comes one interval from now. Ticks that fall due while one runs late
    // are not made up for: the next comes one interval after the late one's end.
    void Start();
    // Waits for the tick under way, if any (at most one interval more); no tick comes after.
    // From the user-interface thread.
    void Stop();

    // From inside a tick: runs `work` on the user-interface thread, between its events, and
    // waits until it has run. The tick's state is then the user-interface thread's to change.
    // Returns early, without the work, when the ticks stop meanwhile.
    void RunOnUiThread(const std::function<void()>& work);

  private:
    void Run();

    const std::chrono::microseconds interval_;
    const std::function<void()> tick_;
    // Lives on the user-interface thread: the work handed to it goes with it.
    QObject uiThreadContext_;
    // Read at every tick without a lock: a tick's wait is the kernel's alone, so that no
    // lock has to be taken and given back a hundred times a second.
    std::atomic<bool> stopping_ = false;
    // The work handed to the user-interface thread, and its end.
    std::mutex lock_;
    std::condition_variable handedWorkDone_;
    bool workDone_ = false;
    std::thread thread_;
};

}  // namespace kestsss::platform
