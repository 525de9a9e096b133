#include "lock/guard_link.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include "files/file_lookup.h"
#include "lock/guard_protocol.h"
#include "x11/x11_display.h"

namespace kestsss::platform {
namespace {

using guard_protocol::Message;

// How long the saver waits for the guard to let go of its grab, and to name its frame.
constexpr int GrabAnswerLimitMilliseconds = 200;
constexpr int FrameAnswerLimitMilliseconds = 3000;

struct Link {
    std::atomic<int> socket{-1};
    bool restarted = false;
    // Read and written on the user-interface thread only.
    std::uint32_t frame = 0;
    std::function<void()> frameChanged;
    QSocketNotifier* packets = nullptr;
};

Link& TheLink() {
    static Link link;
    return link;
}

bool Send(const void* packet, std::size_t length) {
    const int socket = TheLink().socket;
    return socket >= 0 &&
           send(socket, packet, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
}

bool SendMessage(Message message) {
    const auto byte = static_cast<std::uint8_t>(message);
    return Send(&byte, 1);
}

// Tells the guard that the process lives for as long as it does; a stopped process stops
// telling it. Ends when the guard is gone.
void TellAliveUntilGuardGoes() {
    while (SendMessage(Message::Alive)) {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(guard_protocol::HeartbeatMilliseconds));
    }
}

bool IsPacketSocket(int descriptor) {
    int type = 0;
    socklen_t length = sizeof type;
    return getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length) == 0 &&
           type == SOCK_SEQPACKET;
}

// Reads every packet the guard has sent; whether one was the answer that the grab is free.
bool ReadGuardPackets() {
    Link& link = TheLink();
    bool grabReleased = false;
    std::uint8_t packet[8];
    for (;;) {
        const ssize_t length = recv(link.socket, packet, sizeof packet, MSG_DONTWAIT);
        if (length <= 0) {
            break;
        }
        const std::optional<guard_protocol::Packet> read =
            guard_protocol::ReadPacket(packet, static_cast<std::size_t>(length));
        if (!read) {
            continue;
        }
        switch (read->message) {
            case Message::GrabReleased:
                grabReleased = true;
                break;
            case Message::Frame: {
                const std::uint32_t frame = read->number;
                if (frame != link.frame) {
                    link.frame = frame;
                    if (link.frameChanged) {
                        link.frameChanged();
                    }
                }
                break;
            }
            default:
                break;
        }
    }
    return grabReleased;
}

// Reads the guard's packets as they come until `done` holds or `limitMilliseconds` have
// passed; whether it held. `done` is told whether the packets just read said that the grab
// is free.
template <typename Condition>
bool ReadGuardPacketsUntil(Condition done, int limitMilliseconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMilliseconds);
    for (;;) {
        if (done(ReadGuardPackets())) {
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd waiting{TheLink().socket, POLLIN, 0};
        if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) != 1) {
            return false;
        }
    }
}

void LinkTo(int socket, bool restarted) {
    fcntl(socket, F_SETFD, FD_CLOEXEC);  // no program the saver starts shares it
    TheLink().socket = socket;
    TheLink().restarted = restarted;
    std::thread(TellAliveUntilGuardGoes).detach();
}

// Holds SIGTERM back from this thread (and the threads and programs it starts), or lets it
// through again.
void MaskTermination(int how) {
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    pthread_sigmask(how, &terminate, nullptr);
}

[[noreturn]] void BecomeGuard(const std::string& guardPath, pid_t saver, int socket, char** argv) {
    std::error_code error;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    std::vector<std::string> texts{guardPath, std::to_string(saver), std::to_string(socket),
                                   error ? std::string(argv[0]) : program};
    for (char** argument = argv + 1; *argument != nullptr; ++argument) {
        texts.emplace_back(*argument);
    }
    std::vector<char*> arguments;
    for (std::string& text : texts) {
        arguments.push_back(text.data());
    }
    arguments.push_back(nullptr);
    execv(guardPath.c_str(), arguments.data());
    // Without the guard this process only waits for the saver and ends as it ends.
    std::fprintf(stderr, "kestsss: the guard %s could not be started; the run is not guarded\n",
                 guardPath.c_str());
    close(socket);
    int status = 0;
    while (waitpid(saver, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

}  // namespace

void TakeGuardLink() {
    const char* socketText = std::getenv(guard_protocol::SocketVariable);
    const char* restartText = std::getenv(guard_protocol::RestartVariable);
    const bool restarted = restartText != nullptr && std::string_view(restartText) == "1";
    const int socket = socketText != nullptr ? std::atoi(socketText) : -1;
    unsetenv(guard_protocol::SocketVariable);
    unsetenv(guard_protocol::RestartVariable);
    if (socket > STDERR_FILENO && IsPacketSocket(socket)) {
        LinkTo(socket, restarted);
    }
}

bool RunsUnderGuard() {
    return TheLink().socket >= 0;
}

bool RestartedAfterFault() {
    return RunsUnderGuard() && TheLink().restarted;
}

void StartGuard(char** argv) {
    const std::string guardPath = ProgramHelperPath(guard_protocol::GuardProgramName);
    if (access(guardPath.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "kestsss: the guard %s is missing; the run is not guarded\n",
                     guardPath.c_str());
        return;
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        return;
    }
    // Both sides hold SIGTERM back: the guard reads it from a descriptor, the saver takes
    // it once its own handling is in place.
    MaskTermination(SIG_BLOCK);
    const pid_t saver = fork();
    if (saver < 0) {
        close(pair[0]);
        close(pair[1]);
        return;
    }
    if (saver > 0) {
        close(pair[1]);
        fcntl(pair[0], F_SETFD, 0);
        BecomeGuard(guardPath, saver, pair[0], argv);
    }
    close(pair[0]);
    LinkTo(pair[1], false);
}

void LetTerminationThrough() {
    MaskTermination(SIG_UNBLOCK);
}

void TellGuardOfWindows() {
    xcb_connection_t* connection = XcbConnection();
    Link& link = TheLink();
    if (!RunsUnderGuard() || connection == nullptr) {
        return;
    }
    const std::uint32_t base = xcb_get_setup(connection)->resource_id_base;
    std::uint8_t packet[1 + sizeof base] = {static_cast<std::uint8_t>(Message::Identity)};
    std::memcpy(packet + 1, &base, sizeof base);
    Send(packet, sizeof packet);
    // Without a frame in time the run's windows show over the whole root window, as in a
    // run without a guard, and go into the frame once it is named.
    ReadGuardPacketsUntil([&](bool) { return link.frame != 0; }, FrameAnswerLimitMilliseconds);
    if (link.packets == nullptr) {
        link.packets = new QSocketNotifier(link.socket, QSocketNotifier::Read);
        QObject::connect(link.packets, &QSocketNotifier::activated, [] { ReadGuardPackets(); });
    }
}

unsigned long GuardFrame() {
    return TheLink().frame;
}

void OnGuardFrameChange(std::function<void()> changed) {
    TheLink().frameChanged = std::move(changed);
}

bool AskGuardForGrab() {
    if (TheLink().socket < 0) {
        return false;
    }
    ReadGuardPackets();  // an answer that came too late is not this one
    if (!SendMessage(Message::WantsGrab)) {
        return false;
    }
    return ReadGuardPacketsUntil([](bool grabReleased) { return grabReleased; },
                                 GrabAnswerLimitMilliseconds);
}

void TellGuardRunEnds(int exitStatus) {
    const std::uint8_t packet[] = {static_cast<std::uint8_t>(Message::RunEnds),
                                   static_cast<std::uint8_t>(exitStatus)};
    Send(packet, sizeof packet);
}

}  // namespace kestsss::platform
