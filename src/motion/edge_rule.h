// The rule of each movement method for an edge event: what it does differently.
#pragma once

#include <string_view>

#include "motion/animation.h"

namespace kestsss {

struct EdgeRule {
    EdgeMethod method;
    // The sound plays only while the picture moves left or up, i.e. at the left or top edge.
    bool soundOnlyMovingBack;
    unsigned soundFlags;
    // The pause is the "Time4Pic2" number rounded to whole seconds (halves to even).
    bool wholeSecondPause;
};

const EdgeRule& EdgeRuleFor(EdgeMethod method);

// Whether the event plays its sound, given the run's sound switch and direction.
bool SoundMayPlay(const EdgeRule& rule, bool soundOn, bool movingForward);

// The seconds the second picture stays when the sound is off, from the "Time4Pic2" text.
double PauseSecondsFor(const EdgeRule& rule, std::string_view time4Pic2);

}  // namespace kestsss
