// The desktop's own screen-saver activation, which here is the X server's screen saver.
#pragma once

typedef struct _XDisplay Display;

namespace kestsss::platform {

inline constexpr unsigned SPI_SETSCREENSAVEACTIVE = 17;

// SystemParametersInfo for SPI_SETSCREENSAVEACTIVE: parameter 0 sets the X server's
// screen-saver timeout to 0, remembering the old timeout; parameter 1 gives back the
// remembered timeout, or the server's default of 600 seconds when it was 0. Other actions
// do nothing. The result is not meant to be examined.
int SystemParametersInfo(unsigned action, unsigned parameter, void* data, unsigned flags);

// What parameter 1 does, through `display`: for a thread with a connection of its own.
void RestoreScreenSaverActivation(Display* display);

}  // namespace kestsss::platform
