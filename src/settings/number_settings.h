// The settings that hold whole numbers: the range the setup dialog holds each to, and what
// each reader takes a missing value for. The saver and the setup dialog read some of them
// differently, so a row gives each its own fallback.
#pragma once

#include <string_view>

#include "settings/settings.h"

namespace kestsss {

struct NumberSetting {
    std::string_view key;
    int lowest;
    int highest;
    int saverFallback;  // what a run uses for a missing value
    int setupFallback;  // what the setup dialog shows for one
};

namespace number_setting {
// A run moves 5 pixels a step for "" and anything that reads as 0; the setup dialog's first
// run (no "Speed" at all) shows 5.
inline constexpr NumberSetting Speed{key::Speed, 1, 50, 5, 5};
// Both readers take any value outside the range, "" included, as the most sensitive.
inline constexpr NumberSetting Sensitivity{key::Sensitivity, 1, 50, 1, 1};
// A run pauses 0 seconds; the setup dialog shows 1 for "" and for a negative number.
inline constexpr NumberSetting Time4Pic2{key::Time4Pic2, 0, 60, 0, 1};
}  // namespace number_setting

}  // namespace kestsss
