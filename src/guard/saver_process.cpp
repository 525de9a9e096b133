/*
 * Holds one saver process at a time: its pid, the guard's end of the socket pair and a descriptor
 * that tells of its end. Adopt or Start begins a watch, packets then pass through ReadNews and
 * TellFrame, and Collect reaps the ended process and closes what is left open. Watch overwrites
 * the descriptors without closing them, so one saver must be collected before the next begins.
 * Unread packets are lost with the socket: ReadNews has to come before Collect if a last RunEnds
 * is to count.
 */
#include "guard/saver_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "guard/child_program.h"
#include "lock/guard_protocol.h"

namespace kestsss::guard {
namespace {

using guard_protocol::Message;

}  // namespace

SaverProcess::~SaverProcess() {
    Forget();
}

void SaverProcess::Watch(pid_t pid, int socket) {
    pid_ = pid;
    socket_ = socket;
    pidDescriptor_ = ProcessEndDescriptor(pid);
    // Silence is counted from here, not from the last packet of the saver before.
    lastSign_ = Clock::now();
    reportedEnd_.reset();
    frameTold_ = 0;
}

void SaverProcess::Forget() {
    for (int* descriptor : {&socket_, &pidDescriptor_}) {
        if (*descriptor >= 0) {
            close(*descriptor);
            *descriptor = -1;
        }
    }
    pid_ = -1;
}

void SaverProcess::Adopt(pid_t pid, int socket) {
    // The descriptor had to survive the exec that made this process the guard; from here on,
    // savers started later must not inherit it.
    fcntl(socket, F_SETFD, FD_CLOEXEC);
    Watch(pid, socket);
}

bool SaverProcess::Start(const SaverLaunch& launch) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        return false;
    }
    std::vector<std::string> arguments{launch.program};
    arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
    // It is told its socket's number and that it follows one that died.
    const pid_t pid =
        StartProgram(std::move(arguments),
                     EnvironmentWith({std::string(guard_protocol::SocketVariable) + "=" +
                                          std::to_string(pair[1]),
                                      std::string(guard_protocol::RestartVariable) + "=1"}),
                     -1, pair[1]);
    // With a copy of the saver's end left open here, recv would never return 0 when the saver
    // goes.
    close(pair[1]);
    if (pid < 0) {
        close(pair[0]);
        return false;
    }
    Watch(pid, pair[0]);
    return true;
}

SaverNews SaverProcess::ReadNews() {
    SaverNews news;
    std::uint8_t packet[16];
    for (;;) {
        const ssize_t length = recv(socket_, packet, sizeof packet, MSG_DONTWAIT);
        if (length == 0) {
            // The saver's end is closed: it is ending, and its end is watched from now on.
            news.hungUp = true;
            close(socket_);
            socket_ = -1;
            break;
        }
        if (length < 0) {
            break;
        }
        // A packet that cannot be read still proves that the saver lives.
        lastSign_ = Clock::now();
        const std::optional<guard_protocol::Packet> read =
            guard_protocol::ReadPacket(packet, static_cast<std::size_t>(length));
        if (!read)
            continue;
        switch (read->message) {
            case Message::Alive:
                news.alive = true;
                break;
            case Message::Identity:
                news.resourceBase = read->number;
                break;
            case Message::WantsGrab:
                news.wantsGrab = true;
                break;
            case Message::RunEnds:
                reportedEnd_ = static_cast<int>(read->number);
                news.runEnds = reportedEnd_;
                break;
            default:
                break;
        }
    }
    return news;
}

void SaverProcess::AnswerGrabReleased() {
    const auto answer = static_cast<std::uint8_t>(Message::GrabReleased);
    send(socket_, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void SaverProcess::TellFrame(std::uint32_t window) {
    // Noted as told only after a whole send, so a full socket buffer means another try at the next
    // call.
    if (socket_ < 0 || window == frameTold_) {
        return;
    }
    std::uint8_t packet[1 + sizeof window] = {static_cast<std::uint8_t>(Message::Frame)};
    std::memcpy(packet + 1, &window, sizeof window);
    if (send(socket_, packet, sizeof packet, MSG_NOSIGNAL | MSG_DONTWAIT) ==
        static_cast<ssize_t>(sizeof packet)) {
        frameTold_ = window;
    }
}

std::optional<int> SaverProcess::Collect() {
    if (pid_ <= 0) {
        return std::nullopt;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) {
        return std::nullopt;
    }
    // The reported end and the last sign of life stay readable until the next Watch.
    Forget();
    return status;
}

void SaverProcess::Kill(int signal) const {
    // After Collect pid_ is -1, which kill would take as every process it may signal.
    if (pid_ > 0) {
        kill(pid_, signal);
    }
}

}  // namespace kestsss::guard
