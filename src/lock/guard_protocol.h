// What a protected run's guard and its saver say to each other. The guard (kestsss-guard)
// holds the screen while the saver process that draws it lives, and starts that process
// again when it dies; the two share one socket pair of the SOCK_SEQPACKET kind, one message
// a packet, and the saver finds its end through the environment. Plain data only: the guard
// is a small program of its own that links no Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace kestsss::guard_protocol {

// The environment of a saver started by the guard: the number of its socket's descriptor,
// and whether it follows a saver that died.
inline constexpr const char* SocketVariable = "KESTSSS_GUARD_SOCKET";
inline constexpr const char* RestartVariable = "KESTSSS_GUARD_RESTART";
// The environment of the program started for one task of the guard, and the tasks: the
// typed password on standard input, exit status RightPasswordStatus when it is the stored
// one, which ends the run; the end of a run that no saver ends, on SIGTERM while the guard's
// own prompt shows.
inline constexpr const char* TaskVariable = "KESTSSS_GUARD_TASK";
inline constexpr const char* CheckPasswordTask = "check-password";
inline constexpr const char* EndRunTask = "end-run";
// Only this exit status unlocks. 0 would not do: the program ends with 0 in ways that check
// nothing (started without the task in its environment, it is a start of its own), and 1, 2
// and 127 are its failures and a failed exec's.
inline constexpr int RightPasswordStatus = 200;

// The guard's file name; it lies where the program's helpers lie.
inline constexpr const char* GuardProgramName = "kestsss-guard";

// The first byte of a packet.
enum class Message : std::uint8_t {
    // Saver to guard.
    Alive = 'A',      // every HeartbeatMilliseconds, from a thread of its own
    Identity = 'I',   // followed by the saver's X resource-id base (4 bytes, host order)
    WantsGrab = 'G',  // the saver is about to grab: the guard lets go of its grab first
    RunEnds = 'E',    // followed by the exit status (one byte): the run ends as it should
    // Guard to saver.
    GrabReleased = 'g',  // the answer to WantsGrab, once the server has let the grab go
    Frame = 'f',         // followed by the id of the guard's window (4 bytes, host order), in
                         // which the saver makes its windows; again whenever it is made anew
};

// One packet as it was read: its message and the number it carries (the resource-id base,
// the exit status or the window id; 0 for messages without one).
struct Packet {
    Message message;
    std::uint32_t number = 0;
};

// What the `length` bytes of one received packet say; nothing for an empty packet, an
// unknown message, or one too short for the number it must carry. A run's end without its
// status byte ends with 0. Both ends read their packets with it.
inline std::optional<Packet> ReadPacket(const std::uint8_t* bytes, std::size_t length) {
    if (length == 0)
        return std::nullopt;
    const auto message = static_cast<Message>(bytes[0]);
    switch (message) {
        case Message::Alive:
        case Message::WantsGrab:
        case Message::GrabReleased:
            return Packet{message};
        case Message::RunEnds:
            return Packet{message, length >= 2 ? bytes[1] : 0U};
        case Message::Identity:
        case Message::Frame: {
            std::uint32_t number = 0;
            if (length < 1 + sizeof number)
                return std::nullopt;
            std::memcpy(&number, bytes + 1, sizeof number);
            return Packet{message, number};
        }
    }
    return std::nullopt;
}

inline constexpr int HeartbeatMilliseconds = 250;
// A saver silent for this long is taken for dead.
inline constexpr int SilenceLimitMilliseconds = 2000;

}  // namespace kestsss::guard_protocol
