#include "password/password_store.h"

#include <array>

#include "password/windows1252.h"
#include "profile/profile.h"
#include "settings/settings.h"

namespace kestsss {
namespace {

struct CodeRange {
    std::size_t first;
    std::size_t last;
};

// A step whose result lands here keeps its code. 145 and 146 lie between the two upper
// ranges and are not excluded.
constexpr std::array<CodeRange, 6> ExcludedCodes = {{
    {0, 32},
    {61, 61},  // =
    {91, 91},  // [
    {93, 93},  // ]
    {127, 144},
    {147, 159},
}};

bool IsExcluded(std::size_t code) {
    for (const CodeRange& range : ExcludedCodes) {
        if (code >= range.first && code <= range.last) {
            return true;
        }
    }
    return false;
}

std::uint8_t CodeAt(const std::string& text, std::size_t index) {
    return static_cast<std::uint8_t>(text[index]);
}

// Each position is mixed with the length, then with 42 at the pass's first position, or
// else with its zero-based index and the code its neighbour got earlier in the same pass.
void ForwardPass(std::string& codes) {
    const std::size_t n = codes.size();
    for (std::size_t index = 0; index < n; ++index) {
        std::uint8_t code = EncodeStep(n, CodeAt(codes, index));
        if (index == 0) {
            code = EncodeStep(EncodingMixConstant, code);
        } else {
            code = EncodeStep(index, code);
            code = EncodeStep(CodeAt(codes, index - 1), code);
        }
        codes[index] = static_cast<char>(code);
    }
}

void BackwardPass(std::string& codes) {
    const std::size_t n = codes.size();
    for (std::size_t index = n; index-- > 0;) {
        std::uint8_t code = EncodeStep(n, CodeAt(codes, index));
        if (index == n - 1) {
            code = EncodeStep(EncodingMixConstant, code);
        } else {
            code = EncodeStep(index, code);
            code = EncodeStep(CodeAt(codes, index + 1), code);
        }
        codes[index] = static_cast<char>(code);
    }
}

}  // namespace

std::string ReadStoredPassword() {
    // An encoded password may begin and end with a quote; removing them, as setting reads
    // do, would make such a password never match again.
    return ReadSettingAsStored(PasswordSection, PasswordKey, PasswordFile);
}

void WriteStoredPassword(std::string_view value) {
    // Its encoding is reversible: the file that holds it becomes its owner's alone.
    platform::WritePrivateProfileSecret(PasswordSection, PasswordKey, value, PasswordFile);
}

std::string EncodePassword(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    std::string codes(text);
    for (char& code : codes) {
        code = ToUpperWindows1252(code);
    }
    ForwardPass(codes);
    // The desktop's format goes back over the text only when it has more than one character.
    if (codes.size() > 1) {
        BackwardPass(codes);
    }
    return codes;
}

std::uint8_t EncodeStep(std::size_t key, std::uint8_t code) {
    const std::size_t mixed = code ^ key;
    if (IsExcluded(mixed)) {
        return code;
    }
    return static_cast<std::uint8_t>(mixed & 0xFF);
}

}  // namespace kestsss
