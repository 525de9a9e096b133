// An xcb reply, freed when it goes. Plain xcb: for the guard as well as the program.
#pragma once

#include <cstdlib>
#include <memory>

namespace kestsss {

template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
XcbReply<Reply> OwnedReply(Reply* reply) {
    return XcbReply<Reply>(reply, &std::free);
}

}  // namespace kestsss
