// The two pictures the saver shows when the settings name none of their own: a neon
// cartoon face in bright single-pixel lines on black, 256 colours, 100 x 125 pixels.
#pragma once

#include <QImage>

namespace kestsss {

// The face that travels across the screen: grinning, tongue out.
QImage BuiltinMovingPicture();

// The same face at an edge: frowning, with a small, open, pained mouth.
QImage BuiltinSecondPicture();

}  // namespace kestsss
