// The text of a profile file: finding a value and changing one entry, on bytes only.
// Used by the profile functions; the file handling lives in profile.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestsss::platform::profile_text {

// Whether a value's one pair of surrounding quotes is removed, as the desktop's profile
// reader does, or kept, for a value that must come back exactly as it was written.
enum class Quotes { Removed, Kept };

// The value of the first `key` in the first `section`, blanks around it removed, and its
// quotes as asked; nothing when the section or the key is not there. Section names match
// with their surrounding blanks removed, in the text and in `section`.
std::optional<std::string_view> FindValue(std::string_view text, std::string_view section,
                                          std::string_view key, Quotes quotes = Quotes::Removed);

// `text` with key=value set in the first `section`: the first matching entry is replaced, or
// a new entry goes after the section's last entry, or a new section goes at the end. Every
// other byte stays as it was; new lines get the text's own line ending.
std::string WithEntry(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value);

// Whether key=value in [section] would be written as one entry that reads back under the same
// names: no line breaks, no '=' in the key, no ']' in the section name.
bool IsWritableEntry(std::string_view section, std::string_view key, std::string_view value);

}  // namespace kestsss::platform::profile_text
