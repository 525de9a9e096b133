// The desktop's own screen-saver activation, which here is the X server's screen saver.
#pragma once

namespace kestsss::platform {

inline constexpr unsigned SPI_SETSCREENSAVEACTIVE = 17;

// SystemParametersInfo for SPI_SETSCREENSAVEACTIVE: parameter 0 sets the X server's
// screen-saver timeout to 0, remembering the old timeout; parameter 1 gives back the
// remembered timeout, or the server's default of 600 seconds when it was 0. Other actions
// do nothing. The result is not meant to be examined.
int SystemParametersInfo(unsigned action, unsigned parameter, void* data, unsigned flags);

}  // namespace kestsss::platform
