// What the screen showed at one moment, and the ways the tests look at it: colours of single
// pixels, and where the saver's built-in face is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace kestsss::e2e {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb Black{0, 0, 0};
inline constexpr Rgb Red{255, 0, 0};
inline constexpr Rgb Blue{0, 0, 255};
// The strokes of the built-in faces: hair, mouth, eyes and ears. Red (brows, tongue) is left
// out, since the first-run notice and a red background share it.
inline constexpr Rgb FaceCyan{0, 255, 255};
inline constexpr Rgb FaceYellow{255, 255, 0};
inline constexpr Rgb FaceGreen{0, 255, 0};
inline constexpr Rgb FaceMagenta{255, 0, 255};

struct Box {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int Right() const { return left + width; }   // one past the last column
    int Bottom() const { return top + height; }  // one past the last row
    bool Contains(int x, int y) const {
        return x >= left && x < Right() && y >= top && y < Bottom();
    }
    bool operator==(const Box&) const = default;
};

class Screenshot {
  public:
    Screenshot(Box area, std::vector<Rgb> pixels) : area_(area), pixels_(std::move(pixels)) {}

    // The area of the screen taken; pixels are addressed in screen coordinates.
    const Box& Area() const { return area_; }
    Rgb At(int x, int y) const;
    bool operator==(const Screenshot&) const = default;

    // How many pixels of `box` (clipped to the area) have exactly `colour`.
    int Count(Rgb colour, const Box& box) const;
    int Count(Rgb colour) const { return Count(colour, area_); }
    // The smallest box around every pixel of the face's stroke colours, if any shows.
    std::optional<Box> FaceStrokes() const;
    // Whether each of the face's four stroke colours shows somewhere.
    bool ShowsAllFaceColours() const;

    // A PPM file to look at when a test fails.
    void Save(const std::filesystem::path& file) const;

  private:
    Box area_;
    std::vector<Rgb> pixels_;
};

bool IsFaceColour(Rgb colour);

// Every place a picture of `width` x `height` that holds the strokes `strokes` can stand:
// the strokes grown by what the picture may have around them on each side.
Box PossiblePictureBox(const Box& strokes, int width, int height);

}  // namespace kestsss::e2e
