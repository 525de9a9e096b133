// Typed passwords leave no copy behind: each copy the program makes is overwritten in place
// before it is let go.
#pragma once

#include <QString>
#include <string>

namespace kestsss {

// Overwrites the characters of `text` in place, then empties it. `text` must be the only
// holder of its characters (not shared with another QString), or only a copy is overwritten.
void WipeText(QString& text);

// Overwrites the bytes of `bytes` in place, then empties it.
void WipeBytes(std::string& bytes);

}  // namespace kestsss
