#include "profile/profile_text.h"

#include <cstring>

#include "files/ascii_case.h"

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

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == '"' || value.front() == '\'')) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// A UTF-8 byte-order mark some editors put first: not part of the first line, and kept in
// place by a rewrite.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

size_t TextStart(std::string_view text) {
    return text.starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
}

// One line of the text: [begin, end) is its content without the line ending, next is where
// the following line starts (end itself for a last line without a line ending). A line ends
// at LF, CR LF or a lone CR, as the desktop's profile reader ends it.
struct Line {
    size_t begin = 0;
    size_t end = 0;
    size_t next = 0;
};

class LineScanner {
  public:
    explicit LineScanner(std::string_view text) : text_(text), position_(TextStart(text)) {}

    bool Next(Line& line) {
        if (position_ >= text_.size())
            return false;
        line.begin = position_;
        // Two memchr scans are much faster than one scan for either byte; the next LF is
        // remembered, so that a file of CR-only lines is not scanned again for each line.
        if (!lineFeedKnown_ || nextLineFeed_ < position_) {
            nextLineFeed_ = Find('\n', position_, text_.size());
            lineFeedKnown_ = true;
        }
        const size_t carriageReturn = Find('\r', position_, nextLineFeed_);
        if (carriageReturn < nextLineFeed_) {
            const bool crLf = carriageReturn + 1 == nextLineFeed_ && nextLineFeed_ < text_.size();
            line.end = carriageReturn;
            line.next = carriageReturn + (crLf ? 2 : 1);
        } else if (nextLineFeed_ < text_.size()) {
            line.end = nextLineFeed_;
            line.next = nextLineFeed_ + 1;
        } else {
            line.end = line.next = text_.size();
        }
        position_ = line.next;
        return true;
    }

  private:
    // Where `byte` first is in [from, to); `to` when it is not there.
    size_t Find(char byte, size_t from, size_t to) const {
        const void* found = std::memchr(text_.data() + from, byte, to - from);
        return found != nullptr
                   ? static_cast<size_t>(static_cast<const char*>(found) - text_.data())
                   : to;
    }

    std::string_view text_;
    size_t position_;
    size_t nextLineFeed_ = 0;
    bool lineFeedKnown_ = false;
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
        const size_t length = close == std::string_view::npos ? std::string_view::npos : close - 1;
        parsed.kind = Kind::Section;
        parsed.name = TrimBlanks(trimmed.substr(1, length));
    } else if (const size_t equals = trimmed.find('='); equals != std::string_view::npos) {
        parsed.kind = Kind::Entry;
        parsed.name = TrimBlanks(trimmed.substr(0, equals));
        parsed.value = TrimBlanks(trimmed.substr(equals + 1));
        parsed.equals = static_cast<size_t>(trimmed.data() - line.data()) + equals;
    }
    return parsed;
}

std::string_view Content(std::string_view text, const Line& line) {
    return text.substr(line.begin, line.end - line.begin);
}

// The line ending of the text's first line; LF for a text without one.
std::string_view LineEndingOf(std::string_view text) {
    const size_t lineBreak = text.find_first_of("\r\n");
    if (lineBreak == std::string_view::npos || text[lineBreak] == '\n')
        return "\n";
    return text.substr(lineBreak + 1, 1) == "\n" ? "\r\n" : "\r";
}

// Whether the text, after its byte-order mark, ends with a line ending (or is empty).
bool EndsLine(std::string_view text) {
    return text.size() == TextStart(text) || text.back() == '\n' || text.back() == '\r';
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
    const bool empty = text.size() == TextStart(text);
    if (!EndsLine(text))
        result += lineEnding;
    if (!empty && !lastLineBlank)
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
            inSection = EqualIgnoringAsciiCase(parsed.name, TrimBlanks(section));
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
            if (inSection)
                break;
            inSection = EqualIgnoringAsciiCase(parsed.name, TrimBlanks(section));
            if (inSection) {
                sectionFound = true;
                insertAfter = line;
            }
        } else if (inSection && parsed.kind == Kind::Entry) {
            if (EqualIgnoringAsciiCase(parsed.name, key)) {
                // The name as it stands in the file is kept; only the value changes.
                std::string result(text.substr(0, line.begin + parsed.equals + 1));
                result += value;
                result += text.substr(line.end);
                return result;
            }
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
    if (section.find(']') != std::string_view::npos)
        return false;
    if (key.empty() || key.find('=') != std::string_view::npos)
        return false;
    return TrimBlanks(key) == key && key.front() != ';' && key.front() != '[';
}

}  // namespace kestsss::platform::profile_text
