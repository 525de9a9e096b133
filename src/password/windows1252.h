// Windows-1252, the desktop's ANSI character set: the byte codes in which control.ini holds
// passwords and names, and the set's own upper-casing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QString>

namespace kestsss {

// The Windows-1252 bytes of `text`; nothing when a character has no code in the set, so
// that a field can refuse what it could never store.
std::optional<std::string> ToWindows1252(const QString& text);

// The text of Windows-1252 bytes. The five codes the set leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) become U+FFFD, which ToWindows1252 refuses in turn.
QString FromWindows1252(std::string_view bytes);

// The upper-case partner of a code as the desktop's ANSI upper-casing gives it; codes without
// a partner (ß, µ, ÷ and everything that is not a lower-case letter) come back unchanged.
char ToUpperWindows1252(char code);

}  // namespace kestsss
