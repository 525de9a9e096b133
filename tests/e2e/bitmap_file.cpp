/*
 * Builds an uncompressed 24-bit BMP in memory, so that a test can describe a picture as a function
 * of x and y. BitmapBytes writes the two headers field by field, then asks the function for each
 * pixel; WriteBitmap saves the result.
 */
#include "e2e/bitmap_file.h"

#include "e2e/scratch_dir.h"

namespace kestsss::e2e {
namespace {

constexpr int FileHeaderBytes = 14;
constexpr int InfoHeaderBytes = 40;

// Appends the lowest `size` bytes of `value`, least significant first, whatever the machine's own
// byte order: 54 in 4 bytes is 36 00 00 00 in hex.
void PutLittleEndian(std::string& bytes, unsigned value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

std::string BitmapBytes(int width, int height, const std::function<Rgb(int, int)>& pixel) {
    // Rows are padded to whole 4-byte words and stored bottom row first.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const auto dataBytes = static_cast<unsigned>(rowBytes * height);
    const unsigned offset = FileHeaderBytes + InfoHeaderBytes;
    std::string bytes = "BM";
    PutLittleEndian(bytes, offset + dataBytes, 4);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, offset, 4);
    PutLittleEndian(bytes, InfoHeaderBytes, 4);
    PutLittleEndian(bytes, static_cast<unsigned>(width), 4);
    // A positive height tells readers that the bottom row comes first, which the loop over y below
    // must match.
    PutLittleEndian(bytes, static_cast<unsigned>(height), 4);
    PutLittleEndian(bytes, 1, 2);   // planes
    PutLittleEndian(bytes, 24, 2);  // bits per pixel
    PutLittleEndian(bytes, 0, 4);   // no compression
    PutLittleEndian(bytes, dataBytes, 4);
    PutLittleEndian(bytes, 2835, 4);  // 72 dots per inch
    PutLittleEndian(bytes, 2835, 4);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, 0, 4);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Rgb colour = pixel(x, y);
            // BMP stores a pixel as blue, green, red.
            bytes.push_back(static_cast<char>(colour.b));
            bytes.push_back(static_cast<char>(colour.g));
            bytes.push_back(static_cast<char>(colour.r));
        }
        // A row 5 pixels wide has 15 bytes of colour and a rowBytes of 16, so one zero is added;
        // at width 4 none is.
        bytes.append(static_cast<std::size_t>(rowBytes - width * 3), '\0');
    }
    return bytes;
}

void WriteBitmap(const std::filesystem::path& file, int width, int height,
                 const std::function<Rgb(int, int)>& pixel) {
    WriteWholeFile(file, BitmapBytes(width, height, pixel));
}

}  // namespace kestsss::e2e
