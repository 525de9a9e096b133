// Dialog layouts are designed in twips, 1440 to the inch and 15 to a pixel on the standard
// display.
#pragma once

#include <QRect>

namespace kestsss {

inline constexpr int TwipsPerPixel = 15;

inline constexpr int TwipsToPixels(int twips) {
    return twips / TwipsPerPixel;
}

// A place in a window's client area, in twips, as designed.
struct TwipsPlace {
    int left, top, width, height;

    QRect Pixels() const {
        return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                TwipsToPixels(height)};
    }
};

}  // namespace kestsss
