// The system's text viewer, in which the user looks at the activity log.
#pragma once

#include <string>

namespace kestsss::platform {

// The program named by KESTSSS_TEXT_VIEWER when it is set and not empty, else "xdg-open".
// It is one program (a path or a name found on PATH), never a command line.
std::string TextViewerProgram();

// Starts `viewer` as a program of its own with `path` as its one argument, without a shell
// and without waiting for it. False when the program could not be started.
bool StartTextViewer(const std::string& viewer, const std::string& path);

}  // namespace kestsss::platform
