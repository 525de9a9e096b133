// The desktop's own screen-saver activation, which here is the X server's screen saver.
#pragma once

typedef struct _XDisplay Display;

namespace kestsss::platform {

inline constexpr unsigned SPI_SETSCREENSAVEACTIVE = 17;

// SystemParametersInfo for SPI_SETSCREENSAVEACTIVE: parameter 0 suspends the X server's
// screen saver for as long as the program's connection lasts (the screen-saver extension's
// suspend), leaving its timeout as it is (under the guard, whose connection already holds
// the suspension, it does nothing); parameter 1 lifts the suspension and, when the
// timeout is 0, sets the server's default of 600 seconds so that the saver is on afterwards.
// Other actions do nothing. The result is not meant to be examined.
int SystemParametersInfo(unsigned action, unsigned parameter, void* data, unsigned flags);

// The timeout part of parameter 1, through `display`: for a thread with a connection of its
// own, whose end closes the program's connection and with it the suspension.
void RestoreScreenSaverActivation(Display* display);

}  // namespace kestsss::platform
