// What a part of the screen says, read by OCR (tesseract), and the processes a program has
// started: what the end-to-end tests of the help viewer and of setup look at from outside.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/screenshot.h"

namespace kestsss::e2e {

class XServer;

// The words that `area` of the screen shows, blanks and line ends as one blank each. The
// screenshot, enlarged `scale` times (small print reads better large), is kept as
// `base`.ppm, tesseract's reading as `base`.txt.
std::string ReadScreenText(const XServer& server, const Box& area,
                           const std::filesystem::path& base, int scale = 1);

struct ProcessEntry {
    pid_t pid = 0;
    char state = '?';  // as in /proc/PID/stat: 'Z' for a zombie
    std::string name;
};

// The child processes of `parent`, zombies included.
std::vector<ProcessEntry> ChildrenOf(pid_t parent);

// Whether process `pid` still exists, as a zombie or alive.
bool ProcessExists(pid_t pid);

}  // namespace kestsss::e2e
