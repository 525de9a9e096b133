// The stored screen-saver password: a typed password's encoding in the character set, and
// the stored entry read back from the text of control.ini. An encoded password written
// into any profile text reads back byte for byte, or it could never match again.
#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "password/password_box.h"
#include "password/password_store.h"
#include "password/windows1252.h"
#include "profile/profile_text.h"

namespace text = kestsss::platform::profile_text;

namespace {

bool HasSurroundingBlanks(const std::string& value) {
    return !value.empty() && (value.front() == ' ' || value.front() == '\t' ||
                              value.back() == ' ' || value.back() == '\t');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string typedBytes = input.ConsumeRandomLengthString(300);
    const std::string profile = input.ConsumeRemainingBytesAsString();

    // Typed text in the character set and back: what can be held comes back as it was.
    const QString typed = QString::fromUtf8(typedBytes);
    const std::optional<std::string> held = kestsss::ToWindows1252(typed);
    if (held && kestsss::FromWindows1252(*held) != typed)
        __builtin_trap();
    const std::optional<std::string> encoded = kestsss::EncodeTypedPassword(typed);
    if (encoded.has_value() != held.has_value() || (encoded && encoded->size() != held->size()))
        __builtin_trap();
    // The stored bytes, decoded as the character set, are always some text.
    (void)kestsss::FromWindows1252(profile);
    const std::string section(kestsss::PasswordSection);
    const std::string key(kestsss::PasswordKey);
    (void)text::FindValue(profile, section, key, text::Quotes::Kept);
    if (!encoded || encoded->size() > kestsss::MaxPasswordLength ||
        !text::IsWritableEntry(section, key, *encoded))
        return 0;
    const std::string stored = text::WithEntry(profile, section, key, *encoded);
    const auto readBack = text::FindValue(stored, section, key, text::Quotes::Kept);
    if (!readBack || (!HasSurroundingBlanks(*encoded) && *readBack != *encoded))
        __builtin_trap();
    return 0;
}
