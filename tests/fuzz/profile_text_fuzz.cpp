// The profile text parser: finding values and writing entries into any bytes. A written
// entry must read back as it was written.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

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
    const std::string section = input.ConsumeRandomLengthString(40);
    const std::string key = input.ConsumeRandomLengthString(40);
    const std::string value = input.ConsumeRandomLengthString(80);
    const std::string profile = input.ConsumeRemainingBytesAsString();

    text::FindValue(profile, section, key, text::Quotes::Removed);
    text::FindValue(profile, section, key, text::Quotes::Kept);
    if (!text::IsWritableEntry(section, key, value))
        return 0;
    const std::string updated = text::WithEntry(profile, section, key, value);
    const auto readBack = text::FindValue(updated, section, key, text::Quotes::Kept);
    if (!readBack || (!HasSurroundingBlanks(value) && *readBack != value))
        __builtin_trap();
    // A second write of the same entry finds it: the text does not grow.
    if (text::WithEntry(updated, section, key, value).size() != updated.size())
        __builtin_trap();
    return 0;
}
