// Little-endian numbers inside a picture file's bytes; callers have checked that the bytes
// are there.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace kestsss::platform::little_endian {

inline uint16_t Word(const QByteArray& data, qsizetype at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(data[at]) | static_cast<uint8_t>(data[at + 1])
                                                                      << 8);
}

inline int16_t SignedWord(const QByteArray& data, qsizetype at) {
    return static_cast<int16_t>(Word(data, at));
}

inline uint32_t DoubleWord(const QByteArray& data, qsizetype at) {
    return static_cast<uint32_t>(Word(data, at)) | static_cast<uint32_t>(Word(data, at + 2)) << 16;
}

}  // namespace kestsss::platform::little_endian
