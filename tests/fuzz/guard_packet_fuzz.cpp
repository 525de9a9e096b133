// The packets between a protected run's guard and its saver, read by both ends: any bytes
// give a message or nothing, and what is read comes only from inside the packet.
#include <cstdint>
#include <cstring>
#include <vector>

#include "lock/guard_protocol.h"

namespace protocol = kestsss::guard_protocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A packet of exactly its length, so that a read past its end is seen.
    const std::vector<uint8_t> packet(data, data + size);
    const auto read = protocol::ReadPacket(packet.data(), packet.size());
    if (!read)
        return 0;
    if (size == 0 || static_cast<uint8_t>(read->message) != data[0])
        __builtin_trap();
    switch (read->message) {
        case protocol::Message::Identity:
        case protocol::Message::Frame: {
            uint32_t number = 0;
            std::memcpy(&number, data + 1, sizeof number);
            if (size < 5 || read->number != number)
                __builtin_trap();
            break;
        }
        case protocol::Message::RunEnds:
            if (read->number != (size >= 2 ? data[1] : 0U))
                __builtin_trap();
            break;
        default:
            if (read->number != 0)
                __builtin_trap();
    }
    return 0;
}
