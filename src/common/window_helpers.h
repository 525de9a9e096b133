// Small helpers that several windows share.
#pragma once

class QWidget;

namespace kestsss {

// Moves a top-level window to the centre of the screen unless it is minimised or maximised.
void CenterWindow(QWidget& window);

// Waits `seconds` (fractions allowed) while window messages keep being handled; correct
// across midnight. A pause of 0 or less returns at once without handling any message.
void PauseSeconds(double seconds);

}  // namespace kestsss
