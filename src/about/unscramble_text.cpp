/*
 * Exclusive-ors a copy of the text, byte by byte, with a cycling key.
 */
#include "about/unscramble_text.h"

namespace kestsss {

std::string UnscrambleText(std::string_view text, std::string_view key) {
    std::string result(text);
    // Returning here also keeps the remainder below from dividing by zero.
    if (key.empty()) {
        return result;
    }
    std::size_t keyPosition = 0;
    for (char& code : result) {
        code = static_cast<char>(code ^ key[keyPosition]);
        keyPosition = (keyPosition + 1) % key.size();
    }
    return result;
}

}  // namespace kestsss
