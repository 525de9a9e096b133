// The pointer's display count. Below 0 the pointer is blank over the program's windows.
#pragma once

namespace kestsss::platform {

// Raises (show true) or lowers (show false) the display count by one and returns it.
int ShowCursor(bool show);

}  // namespace kestsss::platform
