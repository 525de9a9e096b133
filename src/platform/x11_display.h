// The program's connection to the X server, shared with Qt. Null when Qt does not run on
// X11 (the offscreen platform of the tests), in which case the X11 services do nothing.
#pragma once

#include <cstdlib>
#include <memory>

typedef struct _XDisplay Display;
typedef struct xcb_connection_t xcb_connection_t;

namespace kestsss::platform {

Display* XDisplay();

// The same connection through xcb, for requests whose replies are read together: one round
// trip for several questions. Null when XDisplay() is.
xcb_connection_t* XcbConnection();

// An xcb reply, freed when it goes.
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
XcbReply<Reply> OwnedReply(Reply* reply) {
    return XcbReply<Reply>(reply, &std::free);
}

// Whether an X server answers at `displayName` (a DISPLAY value): tried with a connection of
// its own, closed again, before the application object exists.
bool XServerAnswers(const char* displayName);

}  // namespace kestsss::platform
