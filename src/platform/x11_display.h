// The program's connection to the X server, shared with Qt. Null when Qt does not run on
// X11 (the offscreen platform of the tests), in which case the X11 services do nothing.
#pragma once

typedef struct _XDisplay Display;

namespace kestsss::platform {

Display* XDisplay();

// Whether an X server answers at `displayName` (a DISPLAY value): tried with a connection of
// its own, closed again, before the application object exists.
bool XServerAnswers(const char* displayName);

}  // namespace kestsss::platform
