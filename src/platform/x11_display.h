// The program's connection to the X server, shared with Qt. Null when Qt does not run on
// X11 (the offscreen platform of the tests), in which case the X11 services do nothing.
#pragma once

typedef struct _XDisplay Display;

namespace kestsss::platform {

Display* XDisplay();

}  // namespace kestsss::platform
