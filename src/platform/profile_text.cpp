/*
 * Looks up and edits INI-style text held in memory. LineScanner cuts the text into lines as byte
 * offsets and Parse classifies each one. FindValue and WithEntry walk the lines by the same
 * matching rules, so a write changes the entry that a read would return. WithEntry copies
 * everything outside the changed or added part byte for byte, which keeps comments, blank lines
 * and line endings. It does not check its arguments: IsWritableEntry has to be asked first.
 */
#include "platform/profile_text.h"

#include "platform/ascii_case.h"

namespace kestsss::platform::profile_text {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Removes one matching outer pair: "a" becomes a, while "a' stays as it is. The size check keeps a
// lone quote character from counting as both ends.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == '"' || value.front() == '\'')) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// One line of the text: [begin, end) is its content without the line ending, next is where
// the following line starts (end itself for a last line without a line ending).
struct Line {
    size_t begin = 0;
    size_t end = 0;
    size_t next = 0;
};

class LineScanner {
  public:
    explicit LineScanner(std::string_view text) : text_(text) {}

    // Text that ends in a line ending yields no extra empty line after it, and empty text yields
    // no line at all.
    bool Next(Line& line) {
        if (position_ >= text_.size())
            return false;
        line.begin = position_;
        const size_t newline = text_.find('\n', position_);
        if (newline == std::string_view::npos) {
            line.end = line.next = text_.size();
        } else {
            // For "a\r\nb" the newline is at 2, so end is 1 and next is 3. The first test keeps
            // newline - 1 from wrapping when the text starts with a newline.
            line.end = newline > position_ && text_[newline - 1] == '\r' ? newline - 1 : newline;
            line.next = newline + 1;
        }
        position_ = line.next;
        return true;
    }

  private:
    std::string_view text_;
    size_t position_ = 0;
};

enum class Kind { Blank, Comment, Section, Entry, Other };

struct ParsedLine {
    Kind kind = Kind::Other;
    std::string_view name;   // the section's or the entry's name
    std::string_view value;  // an entry's value, blanks around it removed
    size_t equals = 0;       // an entry's '=' as an offset into the line
};

ParsedLine Parse(std::string_view line) {
    ParsedLine parsed;
    const std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty()) {
        parsed.kind = Kind::Blank;
    } else if (trimmed.front() == ';') {
        parsed.kind = Kind::Comment;
    } else if (trimmed.front() == '[') {
        const size_t close = trimmed.find(']');
        // The bracket at 0 is skipped, hence close - 1: "[ boot ]" has close 7 and length 6,
        // leaving " boot " to trim. Without a closing bracket the rest of the line is the name.
        const size_t length = close == std::string_view::npos ? std::string_view::npos : close - 1;
        parsed.kind = Kind::Section;
        parsed.name = TrimBlanks(trimmed.substr(1, length));
    } else if (const size_t equals = trimmed.find('='); equals != std::string_view::npos) {
        parsed.kind = Kind::Entry;
        parsed.name = TrimBlanks(trimmed.substr(0, equals));
        parsed.value = TrimBlanks(trimmed.substr(equals + 1));
        // Trimming moved the start, so the blanks cut off in front are added back: in "  a = 1"
        // the '=' is at 2 of the trimmed text and at 4 of the line.
        parsed.equals = static_cast<size_t>(trimmed.data() - line.data()) + equals;
    }
    return parsed;
}

std::string_view Content(std::string_view text, const Line& line) {
    return text.substr(line.begin, line.end - line.begin);
}

// The line ending of the text's first line; LF for a text without one.
std::string_view LineEndingOf(std::string_view text) {
    const size_t newline = text.find('\n');
    if (newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r') {
        return "\r\n";
    }
    return "\n";
}

std::string Entry(std::string_view key, std::string_view value) {
    std::string entry(key);
    entry += '=';
    entry += value;
    return entry;
}

// `text` with `entry` as a new line after `after`.
std::string InsertAfter(std::string_view text, const Line& after, std::string_view entry,
                        std::string_view lineEnding) {
    std::string result(text.substr(0, after.next));
    if (after.next == after.end) {
        // The last line had no line ending; the new last line gets none either.
        result += lineEnding;
        result += entry;
    } else {
        result += entry;
        result += lineEnding;
    }
    result += text.substr(after.next);
    return result;
}

std::string AppendSection(std::string_view text, std::string_view section, std::string_view entry,
                          std::string_view lineEnding, bool lastLineBlank) {
    std::string result(text);
    // "a=1" without a line ending needs one first, or the header would join that line.
    if (!result.empty() && result.back() != '\n')
        result += lineEnding;
    // One blank line separates the new section from what precedes it, unless the text is empty or
    // already ends in a blank line.
    if (!result.empty() && !lastLineBlank)
        result += lineEnding;
    result += '[';
    result += section;
    result += ']';
    result += lineEnding;
    result += entry;
    result += lineEnding;
    return result;
}

}  // namespace

// The result is a view into `text`, so it must not outlive that text. Entries ahead of the first
// section header are never matched, and the first of several equal keys wins.
std::optional<std::string_view> FindValue(std::string_view text, std::string_view section,
                                          std::string_view key, Quotes quotes) {
    LineScanner scanner(text);
    Line line;
    bool inSection = false;
    while (scanner.Next(line)) {
        const ParsedLine parsed = Parse(Content(text, line));
        if (parsed.kind == Kind::Section) {
            // Only the first section of that name counts.
            if (inSection)
                return std::nullopt;
            inSection = EqualIgnoringAsciiCase(parsed.name, section);
        } else if (inSection && parsed.kind == Kind::Entry &&
                   EqualIgnoringAsciiCase(parsed.name, key)) {
            return quotes == Quotes::Removed ? Unquote(parsed.value) : parsed.value;
        }
    }
    return std::nullopt;
}

std::string WithEntry(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value) {
    const std::string_view lineEnding = LineEndingOf(text);
    LineScanner scanner(text);
    Line line;
    bool inSection = false;
    bool sectionFound = false;
    bool lastLineBlank = false;
    Line insertAfter;  // the section's header or its last entry
    while (scanner.Next(line)) {
        const ParsedLine parsed = Parse(Content(text, line));
        lastLineBlank = parsed.kind == Kind::Blank;
        if (parsed.kind == Kind::Section) {
            // The next header ends the search, as in FindValue: a key added to a later section of
            // the same name would not be found again.
            if (inSection)
                break;
            inSection = EqualIgnoringAsciiCase(parsed.name, section);
            if (inSection) {
                sectionFound = true;
                insertAfter = line;
            }
        } else if (inSection && parsed.kind == Kind::Entry) {
            // With value 2, "a = 1\r\n" becomes "a =2\r\n": the text up to the '=' stays, blanks
            // around the old value go, and copying from line.end keeps the line ending.
            if (EqualIgnoringAsciiCase(parsed.name, key)) {
                // The name as it stands in the file is kept; only the value changes.
                std::string result(text.substr(0, line.begin + parsed.equals + 1));
                result += value;
                result += text.substr(line.end);
                return result;
            }
            // Blank lines and comments do not move this point, so a new key lands directly below
            // the last entry, ahead of blank lines that separate sections.
            insertAfter = line;
        }
    }
    if (sectionFound)
        return InsertAfter(text, insertAfter, Entry(key, value), lineEnding);
    return AppendSection(text, section, Entry(key, value), lineEnding, lastLineBlank);
}

bool IsWritableEntry(std::string_view section, std::string_view key, std::string_view value) {
    auto hasLineBreak = [](std::string_view text) {
        return text.find_first_of("\r\n") != std::string_view::npos;
    };
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        return false;
    // Parse ends the name at the first ']', so such a section would be read back under a shorter
    // name.
    if (section.find(']') != std::string_view::npos)
        return false;
    // Parse splits at the first '=', so a key holding one would be cut there; a value may contain
    // it.
    if (key.empty() || key.find('=') != std::string_view::npos)
        return false;
    // Parse trims names and takes a leading ';' or '[' for a comment or a header, so such a key
    // would never be found again. front() relies on the empty check above.
    return TrimBlanks(key) == key && key.front() != ';' && key.front() != '[';
}

}  // namespace kestsss::platform::profile_text
