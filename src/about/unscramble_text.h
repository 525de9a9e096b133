// The About box's hidden text: a repeating-key exclusive-or over character codes.
#pragma once

#include <string>
#include <string_view>

namespace kestsss {

// `text` with each character's code exclusive-or the code of the key character in turn, the
// key starting again from its first character when used up. The same call scrambles and
// unscrambles; an empty key leaves the text as it is.
std::string UnscrambleText(std::string_view text, std::string_view key);

}  // namespace kestsss
