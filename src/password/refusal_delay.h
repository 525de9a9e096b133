// How a password prompt answers a wrong password: it takes no input for a while, the first
// time for the first delay, then twice as long each time up to the longest, for the whole
// run. Plain constants, for the guard's own prompt too.
#pragma once

namespace kestsss {

inline constexpr int FirstRefusalDelayMilliseconds = 1000;
inline constexpr int LongestRefusalDelayMilliseconds = 16000;

}  // namespace kestsss
