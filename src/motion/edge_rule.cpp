/*
 * Keeps in one constant table what sets each movement method's edge event apart, and works out
 * from a row whether the sound plays and how long the pause lasts.
 */
#include "motion/edge_rule.h"

#include <array>

#include "audio/sound.h"
#include "settings/setting_table.h"

namespace kestsss {
namespace {

constexpr std::array EdgeRules{
    EdgeRule{EdgeMethod::Bounce, false, platform::SND_NODEFAULT, false},
    EdgeRule{EdgeMethod::Horizontal, true, platform::SND_NODEFAULT, false},
    EdgeRule{EdgeMethod::Vertical, true, platform::SND_SYNC, true},
};

}  // namespace

const EdgeRule& EdgeRuleFor(EdgeMethod method) {
    for (const EdgeRule& rule : EdgeRules) {
        if (rule.method == method) {
            return rule;
        }
    }
    // A method without a row gets the first one, Bounce.
    return EdgeRules.front();
}

bool SoundMayPlay(const EdgeRule& rule, bool soundOn, bool movingForward) {
    return soundOn && !(rule.soundOnlyMovingBack && movingForward);
}

// A setting of 2.5 pauses 2 seconds for Vertical, 2.5 for the others.
double PauseSecondsFor(const EdgeRule& rule, std::string_view time4Pic2) {
    const double seconds = NumberOr(setting::Time4Pic2, time4Pic2, Reader::Saver);
    return rule.wholeSecondPause ? RoundHalfEven(seconds) : seconds;
}

}  // namespace kestsss
