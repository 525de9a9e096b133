#include "motion/animation.h"

#include <array>
#include <string>

#include "program/clock.h"
#include "settings/setting_table.h"

namespace kestsss {
namespace {

// The step of each choice of "Method".
struct MethodStep {
    int method;
    void (*step)(Stage&);
};
constexpr std::array MethodSteps{
    MethodStep{method_choice::Horizontal, HorizontalStep},
    MethodStep{method_choice::Vertical, VerticalStep},
    MethodStep{method_choice::Random, RandomStep},
    MethodStep{method_choice::Bounce, BounceStep},
};

// The bounce directions: the move of one step, and the two edges the direction heads for,
// each with the direction it turns to. The horizontal edge is tested first.
enum class Edge { Left, Right, Top, Bottom };
struct Turn {
    Edge edge;
    std::int16_t newDirection;
};
struct BounceRule {
    int dx;
    int dy;
    Turn first;
    Turn second;
};
constexpr std::array<BounceRule, 4> BounceRules{{
    {-1, -1, {Edge::Left, 2}, {Edge::Top, 4}},      // 1: up and left
    {+1, -1, {Edge::Right, 1}, {Edge::Top, 3}},     // 2: up and right
    {+1, +1, {Edge::Right, 4}, {Edge::Bottom, 2}},  // 3: down and right
    {-1, +1, {Edge::Left, 3}, {Edge::Bottom, 1}},   // 4: down and left
}};

bool AtEdge(Stage& stage, Edge edge) {
    const RunState& s = stage.State();
    switch (edge) {
        case Edge::Left:
            return stage.Left() <= 0;
        case Edge::Right:
            return stage.Left() >= s.ScreenWidth - stage.Width();
        case Edge::Top:
            return stage.Top() <= 0;
        case Edge::Bottom:
            return stage.Top() >= s.ScreenHeight - stage.Height();
    }
    return false;
}

// A random place on an axis of `span` pixels that is below `limit`, so that a picture placed
// there stays whole on the screen. Draws again until the place fits; a picture as large as
// the axis or larger can never fit, and takes 0 instead of drawing for ever.
template <typename Rounding>
int RandomPlaceBelow(int span, int limit, Rounding round) {
    if (limit <= 0) {
        return 0;
    }
    platform::Randomize();
    double place = 0;
    do {
        place = round(platform::Rnd() * span);
    } while (place >= limit);
    return static_cast<int>(place);
}

double Truncate(double value) {
    return static_cast<double>(static_cast<int>(value));
}

}  // namespace

void MoveTick(Stage& stage) {
    const RunState& s = stage.State();
    if (s.LoadInProgress || s.EdgeEventInProgress) {
        return;
    }
    const int method = ChoiceOr(setting::Method, ReadSetting(setting::Method), Reader::Saver);
    for (const MethodStep& entry : MethodSteps) {
        if (method == entry.method) {
            entry.step(stage);
            return;
        }
    }
}

void HorizontalStep(Stage& stage) {
    RunState& s = stage.State();
    platform::Randomize();
    stage.MovePicture(stage.Left() + (s.MovingForward ? s.StepSize : -s.StepSize), stage.Top());
    if (stage.Left() >= s.ScreenWidth || stage.Left() <= 0) {
        stage.EdgeEvent(EdgeMethod::Horizontal);
        int top = stage.Top();
        if (s.MovingForward) {
            top = RandomPlaceBelow(s.ScreenHeight, s.ScreenHeight - stage.Height(), Truncate);
        }
        stage.MovePicture(s.MovingForward ? s.ScreenWidth : 0, top);
        s.MovingForward = !s.MovingForward;
    }
}

void VerticalStep(Stage& stage) {
    RunState& s = stage.State();
    platform::Randomize();
    stage.MovePicture(stage.Left(), stage.Top() + (s.MovingForward ? s.StepSize : -s.StepSize));
    if (stage.Top() >= s.ScreenHeight || stage.Top() <= 0) {
        stage.EdgeEvent(EdgeMethod::Vertical);
        int left = stage.Left();
        if (s.MovingForward) {
            left = RandomPlaceBelow(s.ScreenWidth, s.ScreenWidth - stage.Width(), RoundHalfEven);
        }
        stage.MovePicture(left, s.MovingForward ? s.ScreenHeight : 0);
        s.MovingForward = !s.MovingForward;
    }
}

void RandomStep(Stage& stage) {
    const RunState& s = stage.State();
    platform::Randomize();
    const int n = static_cast<int>(platform::Rnd() * 4) + 1;
    int left = stage.Left() + (n == 1 ? s.StepSize : 0) - (n == 2 ? s.StepSize : 0);
    int top = stage.Top() + (n == 3 ? s.StepSize : 0) - (n == 4 ? s.StepSize : 0);
    // Kept on the screen in this order, so that for a picture larger than the screen the
    // clamps to 0 win.
    if (left >= s.ScreenWidth - stage.Width()) {
        left = s.ScreenWidth - stage.Width();
    }
    if (top >= s.ScreenHeight - stage.Height()) {
        top = s.ScreenHeight - stage.Height();
    }
    if (top <= 0) {
        top = 0;
    }
    if (left <= 0) {
        left = 0;
    }
    stage.MovePicture(left, top);
}

void BounceStep(Stage& stage) {
    RunState& s = stage.State();
    if (s.LoadInProgress || s.BounceDirection < 1 || s.BounceDirection > 4) {
        return;
    }
    const BounceRule& rule = BounceRules[static_cast<std::size_t>(s.BounceDirection - 1)];
    stage.MovePicture(stage.Left() + rule.dx * s.StepSize, stage.Top() + rule.dy * s.StepSize);
    for (const Turn& turn : {rule.first, rule.second}) {
        if (AtEdge(stage, turn.edge)) {
            s.BounceDirection = turn.newDirection;
            stage.EdgeEvent(EdgeMethod::Bounce);
            return;
        }
    }
}

}  // namespace kestsss
