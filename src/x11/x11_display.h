// The program's connection to the X server, shared with Qt. Null when Qt does not run on
// X11 (the offscreen platform of the tests), in which case the X11 services do nothing.
#pragma once

#include <string>

#include "x11/xcb_reply.h"

typedef struct _XDisplay Display;
typedef struct xcb_connection_t xcb_connection_t;

namespace kestsss::platform {

Display* XDisplay();

// The same connection through xcb, for requests whose replies are read together: one round
// trip for several questions. Null when XDisplay() is.
xcb_connection_t* XcbConnection();

// The name of the server that connection goes to (a DISPLAY value); empty when there is none.
std::string XDisplayName();

// Whether an X server answers at `displayName` (a DISPLAY value): tried with a connection of
// its own, closed again, before the application object exists.
bool XServerAnswers(const char* displayName);

}  // namespace kestsss::platform
