#include "password/windows1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstdint>

namespace kestsss {
namespace {

// Qt reaches the set through ICU, by name only: QStringConverter's own encodings do not hold it.
constexpr char EncodingName[] = "windows-1252";

// ICU passes the five codes the set leaves undefined through as the C1 controls of the same
// numbers; the desktop has no character there, so they are refused both ways.
constexpr std::array<char16_t, 5> UndefinedCodes = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

bool IsUndefinedCode(char16_t unit) {
    return std::ranges::find(UndefinedCodes, unit) != UndefinedCodes.end();
}

// Lower-case letters and where their upper-case partners start. Within a range the partners
// follow in the same order; 0xF7 (÷) lies between the two accented ranges and has none.
struct CaseRange {
    std::uint8_t first;
    std::uint8_t last;
    std::uint8_t upperFirst;
};
constexpr std::array<CaseRange, 7> LowerCaseRanges = {{
    {'a', 'z', 'A'},
    {0xE0, 0xF6, 0xC0},  // à to ö
    {0xF8, 0xFE, 0xD8},  // ø to þ
    {0x9A, 0x9A, 0x8A},  // š
    {0x9C, 0x9C, 0x8C},  // œ
    {0x9E, 0x9E, 0x8E},  // ž
    {0xFF, 0xFF, 0x9F},  // ÿ
}};

}  // namespace

std::optional<std::string> ToWindows1252(const QString& text) {
    if (std::ranges::any_of(text,
                            [](QChar character) { return IsUndefinedCode(character.unicode()); }))
        return std::nullopt;
    QStringEncoder encoder(EncodingName, QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    // Every character of the set is one byte; the encoder drops some foreign characters
    // silently (a variation selector) and stands others in with 0x1A, and reports both. A
    // character outside the Basic Multilingual Plane arrives as two surrogates and is
    // refused like any other foreign character.
    if (!encoder.isValid() || encoder.hasError() || bytes.size() != text.size())
        return std::nullopt;
    return bytes.toStdString();
}

QString FromWindows1252(std::string_view bytes) {
    QStringDecoder decoder(EncodingName, QStringConverter::Flag::Stateless);
    QString text =
        decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    std::ranges::replace_if(
        text, [](QChar character) { return IsUndefinedCode(character.unicode()); },
        QChar::ReplacementCharacter);
    return text;
}

char ToUpperWindows1252(char code) {
    const auto value = static_cast<std::uint8_t>(code);
    for (const CaseRange& range : LowerCaseRanges) {
        if (value >= range.first && value <= range.last) {
            return static_cast<char>(range.upperFirst + (value - range.first));
        }
    }
    return code;
}

}  // namespace kestsss
