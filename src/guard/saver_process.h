// The saver that the guard watches: the process, its end of the socket pair and what it
// last said.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestsss::guard {

using Clock = std::chrono::steady_clock;

// How a saver is started again: the program and its arguments.
struct SaverLaunch {
    std::string program;
    std::vector<std::string> arguments;
};

// What one packet of the saver said.
struct SaverNews {
    bool alive = false;
    std::optional<std::uint32_t> resourceBase;
    bool wantsGrab = false;
    std::optional<int> runEnds;
    bool hungUp = false;
};

class SaverProcess {
  public:
    SaverProcess() = default;
    SaverProcess(const SaverProcess&) = delete;
    SaverProcess& operator=(const SaverProcess&) = delete;
    ~SaverProcess();

    // The first saver, which the program forked before it became the guard.
    void Adopt(pid_t pid, int socket);
    // A new saver, told that it follows one that died. False when it could not be started.
    bool Start(const SaverLaunch& launch);

    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    int Socket() const { return socket_; }
    // Readable once the process has ended; -1 without one.
    int EndDescriptor() const { return pidDescriptor_; }

    // Reads every packet waiting on the socket.
    SaverNews ReadNews();
    void AnswerGrabReleased();
    // Names the guard's window, in which the saver makes its windows; once for each saver
    // and each window.
    void TellFrame(std::uint32_t window);

    Clock::time_point LastSignOfLife() const { return lastSign_; }
    std::optional<int> ReportedEnd() const { return reportedEnd_; }

    // Collects the ended process; its wait status, or nothing while it still runs.
    std::optional<int> Collect();
    void Kill(int signal) const;

  private:
    void Watch(pid_t pid, int socket);
    void Forget();

    pid_t pid_ = -1;
    int socket_ = -1;
    int pidDescriptor_ = -1;
    Clock::time_point lastSign_{};
    std::optional<int> reportedEnd_;
    std::uint32_t frameTold_ = 0;
};

}  // namespace kestsss::guard
