// Small pictures written by the tests: uncompressed 24-bit BMP files of a given pixel grid.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "e2e/screenshot.h"

namespace kestsss::e2e {

// The bytes of a `width` x `height` BMP whose pixel (x, y), counted from the top-left
// corner, has the colour `pixel(x, y)`.
std::string BitmapBytes(int width, int height, const std::function<Rgb(int, int)>& pixel);

void WriteBitmap(const std::filesystem::path& file, int width, int height,
                 const std::function<Rgb(int, int)>& pixel);

}  // namespace kestsss::e2e
