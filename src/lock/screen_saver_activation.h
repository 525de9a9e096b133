// The desktop's own screen-saver activation, which here is the X server's screen saver.
#pragma once

namespace kestsss::platform {

inline constexpr unsigned SPI_SETSCREENSAVEACTIVE = 17;

// SystemParametersInfo for SPI_SETSCREENSAVEACTIVE: parameter 0 suspends the X server's
// screen saver for as long as the program's connection lasts (the screen-saver extension's
// suspend), leaving its timeout as it is (under the guard, whose connection already holds
// the suspension, it does nothing), so that the idle locker that started the run starts no
// second copy; parameter 1 lifts the suspension, and the timeout is as it was before the run,
// also when it was 0. The suspension also stops the server's display power management: while
// it lasts, the program puts the monitor into standby, suspend or off itself as the user's
// DPMS timeouts (xset dpms) say, and input wakes it as usual. A run in a host's window leaves
// all of it to the host. Other actions do nothing. The result is not meant to be examined.
int SystemParametersInfo(unsigned action, unsigned parameter, void* data, unsigned flags);

// The DPMS power level (0 on, 1 standby, 2 suspend, 3 off) that the user's timeouts, in
// seconds (0: that level is not used), ask for after `idleMilliseconds` without input: the
// deepest level whose time has come, as the X server's own timer picks it.
int PowerLevelAfter(unsigned standbySeconds, unsigned suspendSeconds, unsigned offSeconds,
                    unsigned long idleMilliseconds);

}  // namespace kestsss::platform
