/*
 * Drives the picture's movement one step at a time against a stage made of plain numbers, with no
 * window involved. A test places the picture, sets the direction in the run state, calls a step
 * function or MoveTick, and then compares the position, the direction and the recorded edge
 * events. MoveTick picks the step from the "Method" setting, so its tests hold a temporary Windows
 * directory while they run. Steps that draw random values are repeated many times and checked
 * against ranges. The last test covers the sound and pause rules that belong to the edge events.
 */
#include "motion/animation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "motion/edge_rule.h"
#include "settings/settings.h"
#include "support/temp_windows_dir.h"

namespace kestsss {
namespace {

// The moving picture as plain numbers, recording each edge event with the direction it saw.
struct PlainStage : Stage {
    RunState state;
    int left = 0, top = 0, width = 100, height = 125;
    struct Event {
        EdgeMethod method;
        bool movingForward;
        std::int16_t bounceDirection;
    };
    std::vector<Event> events;

    // Starts moving forward with the picture at (0, 0). BounceDirection keeps RunState's own
    // default, so a test that needs a diagonal move must set it first.
    PlainStage(int screenWidth, int screenHeight, int step) {
        state.ScreenWidth = static_cast<std::int16_t>(screenWidth);
        state.ScreenHeight = static_cast<std::int16_t>(screenHeight);
        state.StepSize = static_cast<std::int16_t>(step);
        state.MovingForward = true;
    }
    RunState& State() override { return state; }
    int Left() const override { return left; }
    int Top() const override { return top; }
    int Width() const override { return width; }
    int Height() const override { return height; }
    void MovePicture(int l, int t) override { left = l, top = t; }
    // Copies both directions at the moment of the call, because the order differs by step: a
    // bounce turns before its event, while the horizontal step turns after it. Looking at the
    // state once the step has returned could not tell these apart.
    void EdgeEvent(EdgeMethod method) override {
        events.push_back({method, state.MovingForward, state.BounceDirection});
    }
};

// Directions are 1 up-left, 2 up-right, 3 down-right and 4 down-left; 0 stands still. An edge
// reverses one axis and keeps the other, so the left edge turns 1 into 2 and 4 into 3, and the top
// turns 1 into 4 and 2 into 3.
struct BounceCase {
    const char* name;
    std::int16_t direction;
    int left, top;
    int expectedLeft, expectedTop;
    std::int16_t expectedDirection;
    bool edgeEvent;
};

// CTest names a test by what gtest prints of its parameter: the row's name, the same in
// every build.
void PrintTo(const BounceCase& bounceCase, std::ostream* out) {
    *out << bounceCase.name;
}

class BounceTable : public testing::TestWithParam<BounceCase> {};

TEST_P(BounceTable, MovesDiagonallyAndTurnsAtTheEdgeItHeadsFor) {
    const BounceCase& c = GetParam();
    PlainStage stage(640, 480, 5);
    stage.state.BounceDirection = c.direction;
    stage.left = c.left;
    stage.top = c.top;
    BounceStep(stage);
    // The overshoot is kept, not pulled back to the edge: going up-left from left 3 with a step of
    // 5 gives -2, and the picture stays there until the next step.
    EXPECT_EQ(stage.left, c.expectedLeft);
    EXPECT_EQ(stage.top, c.expectedTop);
    EXPECT_EQ(stage.state.BounceDirection, c.expectedDirection);
    // Must be an ASSERT, since the lines below index the first event.
    ASSERT_EQ(stage.events.size(), c.edgeEvent ? 1u : 0u);
    if (c.edgeEvent) {
        // The event sees the new direction.
        EXPECT_EQ(stage.events[0].bounceDirection, c.expectedDirection);
        EXPECT_EQ(stage.events[0].method, EdgeMethod::Bounce);
    }
}

// Screen 640 x 480, picture 100 x 125: the right edge is reached at Left 540, the bottom at
// Top 355.
INSTANTIATE_TEST_SUITE_P(
    Steps, BounceTable,
    testing::Values(BounceCase{"UpLeftInTheOpen", 1, 200, 200, 195, 195, 1, false},
                    BounceCase{"UpRightInTheOpen", 2, 200, 200, 205, 195, 2, false},
                    BounceCase{"DownRightInTheOpen", 3, 200, 200, 205, 205, 3, false},
                    BounceCase{"DownLeftInTheOpen", 4, 200, 200, 195, 205, 4, false},
                    BounceCase{"UpLeftAtLeft", 1, 3, 200, -2, 195, 2, true},
                    BounceCase{"UpLeftAtTop", 1, 200, 4, 195, -1, 4, true},
                    BounceCase{"UpRightAtRight", 2, 537, 200, 542, 195, 1, true},
                    BounceCase{"UpRightAtTop", 2, 200, 2, 205, -3, 3, true},
                    BounceCase{"DownRightAtRight", 3, 536, 200, 541, 205, 4, true},
                    BounceCase{"DownRightAtBottom", 3, 200, 352, 205, 357, 2, true},
                    BounceCase{"DownLeftAtLeft", 4, 4, 200, -1, 205, 3, true},
                    BounceCase{"DownLeftAtBottom", 4, 200, 351, 195, 356, 1, true},
                    BounceCase{"NoDirectionStands", 0, 200, 200, 200, 200, 0, false}),
    [](const testing::TestParamInfo<BounceCase>& param) { return std::string(param.param.name); });

// A single step turns one axis at most. From (535, 350) the first step lands on (540, 355),
// touching both edges, and turns 3 into 4. The second goes down-left to (535, 360), still past the
// bottom limit of 355, and turns 4 into 1.
TEST(BounceStep, TheExactCornerTurnsTwiceOnConsecutiveSteps) {
    PlainStage stage(640, 480, 5);
    stage.state.BounceDirection = 3;
    stage.left = 535;
    stage.top = 350;
    BounceStep(stage);  // reaches the right edge and the bottom at once: horizontal first
    EXPECT_EQ(stage.state.BounceDirection, 4);
    BounceStep(stage);  // still below the bottom edge after moving down-left
    EXPECT_EQ(stage.state.BounceDirection, 1);
    EXPECT_EQ(stage.events.size(), 2u);
}

TEST(BounceStep, DoesNothingWhileTheRunIsLoading) {
    PlainStage stage(640, 480, 5);
    stage.state.BounceDirection = 3;
    stage.state.LoadInProgress = true;
    BounceStep(stage);
    // Direction 3 would have taken left from 0 to 5, so 0 shows that the step was skipped.
    EXPECT_EQ(stage.left, 0);
}

// Here the edge is the full screen width, not the width less the picture, so the picture has left
// the screen entirely before it turns. 476 + 5 = 481 is held at 480. The new top is random between
// 0 and 354, as 480 - 125 = 355 is excluded; hence the 500 runs.
TEST(HorizontalStep, LeavesOnTheRightAndComesBackAtAWholeHeight) {
    PlainStage stage(480, 480, 5);
    stage.left = 470;
    for (int run = 0; run < 500; ++run) {
        stage.left = 476;
        stage.state.MovingForward = true;
        stage.events.clear();
        HorizontalStep(stage);
        ASSERT_EQ(stage.events.size(), 1u);
        EXPECT_TRUE(stage.events[0].movingForward) << "the event runs before the turn";
        EXPECT_EQ(stage.left, 480);
        EXPECT_GE(stage.top, 0);
        EXPECT_LT(stage.top, 355);
        EXPECT_FALSE(stage.state.MovingForward);
    }
}

// 4 - 5 = -1 is held at 0, and the top stays at 77, since a new height is drawn at the right edge
// and not here. The second step leaves from 0 to 5 without raising another event.
TEST(HorizontalStep, TurnsAtTheLeftEdgeAtTheSameHeight) {
    PlainStage stage(640, 480, 5);
    stage.left = 4;
    stage.top = 77;
    stage.state.MovingForward = false;
    HorizontalStep(stage);
    ASSERT_EQ(stage.events.size(), 1u);
    EXPECT_FALSE(stage.events[0].movingForward);
    EXPECT_EQ(stage.left, 0);
    EXPECT_EQ(stage.top, 77);
    EXPECT_TRUE(stage.state.MovingForward);
    HorizontalStep(stage);
    EXPECT_EQ(stage.left, 5);
    EXPECT_EQ(stage.events.size(), 1u);
}

// A step that lands exactly on the left or top edge turns there, with one event, and does
// not go a step past it first.
TEST(EdgeStep, LandingExactlyOnTheNearEdgeTurnsThere) {
    const struct {
        EdgeMethod method;
        void (*step)(Stage&);
    } cases[] = {{EdgeMethod::Horizontal, HorizontalStep}, {EdgeMethod::Vertical, VerticalStep}};
    for (const auto& c : cases) {
        // One body serves both axes: the moving coordinate starts at 5 and must end at 0, while
        // the other must keep its 77.
        const bool horizontal = c.method == EdgeMethod::Horizontal;
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        PlainStage stage(640, 480, 5);
        stage.left = horizontal ? 5 : 77;
        stage.top = horizontal ? 77 : 5;
        stage.state.MovingForward = false;
        c.step(stage);
        ASSERT_EQ(stage.events.size(), 1u);
        EXPECT_EQ(stage.events[0].method, c.method);
        EXPECT_EQ(horizontal ? stage.left : stage.top, 0);
        EXPECT_EQ(horizontal ? stage.top : stage.left, 77);
        EXPECT_TRUE(stage.state.MovingForward);
    }
}

// 480 - 480 leaves no heights to choose from, so the top must become 0 and not keep its old 40.
// Left 639 + 5 = 644 is held at 640 as usual.
TEST(HorizontalStep, APictureAsTallAsTheScreenTakesTopZeroInsteadOfHanging) {
    PlainStage stage(640, 480, 5);
    stage.height = 480;
    stage.left = 639;
    stage.top = 40;
    HorizontalStep(stage);
    EXPECT_EQ(stage.top, 0);
    EXPECT_EQ(stage.left, 640);
}

TEST(VerticalStep, LeavesAtTheBottomAndComesBackAtAWholeLeft) {
    PlainStage stage(640, 480, 5);
    for (int run = 0; run < 500; ++run) {
        stage.top = 476;
        stage.state.MovingForward = true;
        stage.events.clear();
        VerticalStep(stage);
        ASSERT_EQ(stage.events.size(), 1u);
        EXPECT_EQ(stage.events[0].method, EdgeMethod::Vertical);
        EXPECT_EQ(stage.top, 480);
        EXPECT_GE(stage.left, 0);
        EXPECT_LT(stage.left, 540);
    }
    // 640 - 700 is negative, so there is no range to draw a left from and 0 is taken.
    stage.width = 700;
    stage.top = 476;
    stage.state.MovingForward = true;
    VerticalStep(stage);
    EXPECT_EQ(stage.left, 0) << "a picture wider than the screen";
}

// A long random walk from (0, 0). The step of 7 divides neither limit, 220 across or 115 down, so
// a plain sum would overshoot them; the picture must still stay inside, and meeting a side raises
// no edge event.
TEST(RandomStep, KeepsAPictureSmallerThanTheScreenOnIt) {
    PlainStage stage(320, 240, 7);
    for (int i = 0; i < 20000; ++i) {
        RandomStep(stage);
        ASSERT_GE(stage.left, 0);
        ASSERT_GE(stage.top, 0);
        ASSERT_LE(stage.left, 320 - 100);
        ASSERT_LE(stage.top, 240 - 125);
    }
    EXPECT_TRUE(stage.events.empty());
}

TEST(RandomStep, APictureLargerThanTheScreenStaysAtTheTopLeft) {
    // The room left is 80 - 100 = -20 across and 100 - 125 = -25 down. Neither negative limit may
    // pull the picture off (0, 0).
    PlainStage stage(80, 100, 5);
    for (int i = 0; i < 200; ++i) {
        RandomStep(stage);
        ASSERT_EQ(stage.left, 0);
        ASSERT_EQ(stage.top, 0);
    }
}

TEST(RandomStep, MovesOneStepInOneOfFourDirections) {
    PlainStage stage(640, 480, 5);
    std::set<std::pair<int, int>> moves;
    // The position is reset before each step, so a difference is one move. With four roughly equal
    // chances, missing one of them in 400 draws is practically impossible.
    for (int i = 0; i < 400; ++i) {
        stage.left = 300;
        stage.top = 200;
        RandomStep(stage);
        moves.insert({stage.left - 300, stage.top - 200});
    }
    EXPECT_EQ(moves, (std::set<std::pair<int, int>>{{5, 0}, {-5, 0}, {0, 5}, {0, -5}}));
}

// Which step a "Method" text runs, told apart by one tick from the same place.
struct MethodCase {
    const char* method;
    const char* expectedStep;
};

// The "Method" text, or "Empty"; distinct for every row, as the texts differ in case.
std::string MethodCaseName(const MethodCase& methodCase) {
    return *methodCase.method == '\0' ? "Empty" : methodCase.method;
}

void PrintTo(const MethodCase& methodCase, std::ostream* out) {
    *out << MethodCaseName(methodCase);
}

class MethodTable : public testing::TestWithParam<MethodCase> {};

// Valid only for one tick from (200, 200) with step 5, moving forward and in direction 3. "random"
// is merely what is left over: a random step can also land on (205, 200) or (200, 205), which is
// why the test below does not use this for the random row.
const char* StepSeen(const PlainStage& s) {
    if (s.left == 205 && s.top == 205)
        return "bounce";
    if (s.left == 205 && s.top == 200)
        return "horizontal";
    if (s.left == 200 && s.top == 205)
        return "vertical";
    return "random";
}

TEST_P(MethodTable, MoveTickReadsTheMethodAtEveryTick) {
    test::TempWindowsDir dir;
    WriteSetting(SettingsSection, key::Method, GetParam().method, SettingsFile);
    PlainStage stage(640, 480, 5);
    // Needed for the bounce rows: with direction 0 a bounce would stand still and not be
    // recognised.
    stage.state.BounceDirection = 3;
    stage.left = stage.top = 200;
    if (std::string_view(GetParam().expectedStep) == "random") {
        // A random step moves along one axis only, by a step of either sign.
        MoveTick(stage);
        EXPECT_EQ(std::abs(stage.left - 200) + std::abs(stage.top - 200), 5);
        return;
    }
    MoveTick(stage);
    EXPECT_STREQ(StepSeen(stage), GetParam().expectedStep);
}

// The text is matched with its case. An empty one means bounce, while an unknown one, even
// "bounce" in lower case, falls back to horizontal.
INSTANTIATE_TEST_SUITE_P(
    Methods, MethodTable,
    testing::Values(MethodCase{"Bounce", "bounce"}, MethodCase{"", "bounce"},
                    MethodCase{"Horizontal", "horizontal"}, MethodCase{"horizontal", "horizontal"},
                    MethodCase{"Zigzag", "horizontal"}, MethodCase{"bounce", "horizontal"},
                    MethodCase{"Vertical", "vertical"}, MethodCase{"Random", "random"}),
    [](const testing::TestParamInfo<MethodCase>& param) { return MethodCaseName(param.param); });

TEST(MoveTick, NoStepWhileLoadingOrDuringAnEdgeEvent) {
    test::TempWindowsDir dir;
    PlainStage stage(640, 480, 5);
    stage.state.BounceDirection = 3;
    stage.state.LoadInProgress = true;
    MoveTick(stage);
    stage.state.LoadInProgress = false;
    stage.state.EdgeEventInProgress = true;
    MoveTick(stage);
    EXPECT_EQ(stage.left, 0);
    // With both flags clear the same stage does move, which proves that the flags held it at 0
    // before.
    stage.state.EdgeEventInProgress = false;
    MoveTick(stage);
    EXPECT_EQ(stage.left, 5);
}

// No method is set at first, so the first tick bounces to (105, 105). After the change the second
// tick moves left alone, to 110, on the same stage and with no restart.
TEST(MoveTick, AChangedMethodTakesEffectAtTheNextTick) {
    test::TempWindowsDir dir;
    PlainStage stage(640, 480, 5);
    stage.state.BounceDirection = 3;
    stage.left = stage.top = 100;
    MoveTick(stage);
    EXPECT_EQ(stage.top, 105);
    WriteSetting(SettingsSection, key::Method, "Horizontal", SettingsFile);
    MoveTick(stage);
    EXPECT_EQ(stage.top, 105);
    EXPECT_EQ(stage.left, 110);
}

struct EdgeRuleCase {
    EdgeMethod method;
    bool movingForward;
    // Expected with sound switched on; the test also checks that switching it off silences the
    // same row.
    bool soundPlays;
    unsigned flags;
    const char* time4Pic2;
    double pause;
};

// A bounce may sound in both directions, the other two methods only when moving backwards. Bounce
// and horizontal take the pause text as it stands, but vertical rounds it to whole seconds with
// halves going to the even number: 2.5 gives 2 and 3.5 gives 4. Empty or non-numeric text gives no
// pause.
TEST(EdgeRules, SoundAndPausePerMethod) {
    const EdgeRuleCase cases[] = {
        {EdgeMethod::Bounce, true, true, 2, "2.5", 2.5},
        {EdgeMethod::Bounce, false, true, 2, "3.5", 3.5},
        {EdgeMethod::Horizontal, true, false, 2, "2.5", 2.5},
        {EdgeMethod::Horizontal, false, true, 2, "", 0},
        {EdgeMethod::Vertical, true, false, 0, "2.5", 2},
        {EdgeMethod::Vertical, false, true, 0, "3.5", 4},
        {EdgeMethod::Vertical, false, true, 0, "abc", 0},
    };
    for (const EdgeRuleCase& c : cases) {
        const EdgeRule& rule = EdgeRuleFor(c.method);
        SCOPED_TRACE(static_cast<int>(c.method));
        EXPECT_EQ(SoundMayPlay(rule, true, c.movingForward), c.soundPlays);
        EXPECT_FALSE(SoundMayPlay(rule, false, c.movingForward));
        EXPECT_EQ(rule.soundFlags, c.flags);
        EXPECT_DOUBLE_EQ(PauseSecondsFor(rule, c.time4Pic2), c.pause);
    }
}

}  // namespace
}  // namespace kestsss
