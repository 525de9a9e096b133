// The animation engine: one movement step of the moving picture per timer tick, by the
// method that the settings name at that tick.
#pragma once

#include "motion/run_state.h"

namespace kestsss {

enum class EdgeMethod { Bounce, Horizontal, Vertical };

// What the movement steps work on: the run state and the moving picture of a saver window.
class Stage {
  public:
    virtual ~Stage() = default;
    virtual RunState& State() = 0;
    // The moving picture's place and size in screen pixels.
    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void MovePicture(int left, int top) = 0;
    // The reaction at a screen edge.
    virtual void EdgeEvent(EdgeMethod method) = 0;
};

// The handler of the move timer: reads "Method" and runs one step.
void MoveTick(Stage& stage);

void HorizontalStep(Stage& stage);
void VerticalStep(Stage& stage);
void RandomStep(Stage& stage);
void BounceStep(Stage& stage);

}  // namespace kestsss
