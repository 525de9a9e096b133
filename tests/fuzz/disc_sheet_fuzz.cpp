// The data file names of a cue sheet or table of contents, looked at before libcdio opens it.
#include <cstdint>
#include <string>

#include "music/music_cd_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string sheet(reinterpret_cast<const char*>(data), size);
    for (const std::string& name : kestsss::platform::NamedDataFiles(sheet)) {
        if (name.empty())
            __builtin_trap();
    }
    return 0;
}
