// The saver's side of its link to the guard: what the environment must name for a link, and
// the packets the saver sends and the one answer it waits for, with this test as the guard.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "lock/guard_link.h"
#include "lock/guard_protocol.h"

namespace kestsss::platform {
namespace {

using namespace std::chrono_literals;
using guard_protocol::Message;

// The next packet from the saver other than a sign of life; empty when none comes in time.
std::vector<std::uint8_t> NextPacket(int socket, std::chrono::milliseconds limit = 1s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{socket, POLLIN, 0};
        if (poll(&waiting, 1, 50) != 1) {
            continue;
        }
        std::vector<std::uint8_t> packet(16);
        const ssize_t length = recv(socket, packet.data(), packet.size(), 0);
        if (length <= 0) {
            break;
        }
        packet.resize(static_cast<std::size_t>(length));
        if (packet[0] != static_cast<std::uint8_t>(Message::Alive)) {
            return packet;
        }
    }
    return {};
}

// Only a packet socket that the guard handed over makes a link; anything else in the
// variable (text, a standard stream, a closed descriptor, a pipe) leaves the run unguarded.
// The variables are gone afterwards either way, so that no program the saver starts sees them.
TEST(GuardLink, OnlyAPacketSocketInTheVariableLinksTheSaver) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    for (const std::string& value : {std::string(), std::string("guard"), std::string("1"),
                                     std::string("987"), std::to_string(pipeEnds[0])}) {
        setenv(guard_protocol::SocketVariable, value.c_str(), 1);
        setenv(guard_protocol::RestartVariable, "1", 1);
        TakeGuardLink();
        EXPECT_FALSE(RunsUnderGuard()) << "linked by \"" << value << "\"";
        EXPECT_FALSE(RestartedAfterFault());
        EXPECT_EQ(std::getenv(guard_protocol::SocketVariable), nullptr);
        EXPECT_EQ(std::getenv(guard_protocol::RestartVariable), nullptr);
    }
    // Unlinked, every call does nothing and waits for nobody.
    EXPECT_FALSE(AskGuardForGrab());
    TellGuardRunEnds(0);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

TEST(GuardLink, TellsTheGuardItLivesAsksForTheGrabAndTellsTheEnd) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
    const int guard = pair[0];
    setenv(guard_protocol::SocketVariable, std::to_string(pair[1]).c_str(), 1);
    setenv(guard_protocol::RestartVariable, "1", 1);
    TakeGuardLink();
    ASSERT_TRUE(RunsUnderGuard());
    EXPECT_TRUE(RestartedAfterFault());
    EXPECT_EQ(fcntl(pair[1], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "a started program shares it";

    // Signs of life come from a thread of the link's own, a few a second.
    std::uint8_t alive = 0;
    pollfd waiting{guard, POLLIN, 0};
    ASSERT_EQ(poll(&waiting, 1, 2 * guard_protocol::HeartbeatMilliseconds), 1);
    ASSERT_EQ(recv(guard, &alive, 1, 0), 1);
    EXPECT_EQ(alive, static_cast<std::uint8_t>(Message::Alive));

    // A guard that answers lets the saver grab; one that does not keeps it waiting briefly.
    std::thread answering([&] {
        const std::vector<std::uint8_t> asked = NextPacket(guard);
        if (!asked.empty() && asked[0] == static_cast<std::uint8_t>(Message::WantsGrab)) {
            const auto answer = static_cast<std::uint8_t>(Message::GrabReleased);
            send(guard, &answer, 1, 0);
        }
    });
    EXPECT_TRUE(AskGuardForGrab());
    answering.join();
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(AskGuardForGrab());
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
    EXPECT_EQ(NextPacket(guard),
              std::vector<std::uint8_t>{static_cast<std::uint8_t>(Message::WantsGrab)});

    TellGuardRunEnds(2);
    EXPECT_EQ(NextPacket(guard),
              (std::vector<std::uint8_t>{static_cast<std::uint8_t>(Message::RunEnds), 2}));
    close(guard);
}

}  // namespace
}  // namespace kestsss::platform
