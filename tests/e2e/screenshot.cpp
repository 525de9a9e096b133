/*
 * Looks at a captured picture in screen coordinates: single pixels, counts of a colour, and the
 * box around the face's strokes. Counting and the stroke search go through At, which turns a
 * screen position into an index of the pixel list. Colours are compared exactly, so a blended edge
 * pixel matches none.
 */
#include "e2e/screenshot.h"

#include <algorithm>
#include <fstream>

namespace kestsss::e2e {

Rgb Screenshot::At(int x, int y) const {
    // Rows follow one another from the top. In an area at (10, 20) that is 100 wide, (12, 21) has
    // index 102. The position must lie inside the area.
    return pixels_[static_cast<std::size_t>((y - area_.top) * area_.width + (x - area_.left))];
}

int Screenshot::Count(Rgb colour, const Box& box) const {
    // Clipping keeps At inside the area; a box wholly outside it leaves the loops empty and counts
    // 0.
    const int left = std::max(box.left, area_.left);
    const int top = std::max(box.top, area_.top);
    const int right = std::min(box.Right(), area_.Right());
    const int bottom = std::min(box.Bottom(), area_.Bottom());
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            count += At(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

bool IsFaceColour(Rgb colour) {
    return colour == FaceCyan || colour == FaceYellow || colour == FaceGreen ||
           colour == FaceMagenta;
}

std::optional<Box> Screenshot::FaceStrokes() const {
    // The box starts inside out, so the first match sets all four sides, and right stays below
    // left when nothing matches.
    int left = area_.Right();
    int top = area_.Bottom();
    int right = area_.left - 1;
    int bottom = area_.top - 1;
    for (int y = area_.top; y < area_.Bottom(); ++y) {
        for (int x = area_.left; x < area_.Right(); ++x) {
            if (IsFaceColour(At(x, y))) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < left) {
        return std::nullopt;
    }
    return Box{left, top, right - left + 1, bottom - top + 1};
}

bool Screenshot::ShowsAllFaceColours() const {
    return Count(FaceCyan) > 0 && Count(FaceYellow) > 0 && Count(FaceGreen) > 0 &&
           Count(FaceMagenta) > 0;
}

void Screenshot::Save(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << area_.width << " " << area_.height << "\n255\n";
    for (const Rgb& pixel : pixels_) {
        out.put(static_cast<char>(pixel.r))
            .put(static_cast<char>(pixel.g))
            .put(static_cast<char>(pixel.b));
    }
}

Box PossiblePictureBox(const Box& strokes, int width, int height) {
    // Strokes 50 wide in a picture 64 wide leave 14 spare columns, which may be on either side:
    // the box starts 14 further left and is 78 wide. Strokes larger than the picture add nothing.
    const int spareX = std::max(0, width - strokes.width);
    const int spareY = std::max(0, height - strokes.height);
    return Box{strokes.left - spareX, strokes.top - spareY, strokes.width + 2 * spareX,
               strokes.height + 2 * spareY};
}

}  // namespace kestsss::e2e
