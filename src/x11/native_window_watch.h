// A native window that Qt makes again (after another client destroyed it) has a new X id,
// which the widget's own winId() does not tell. This tells it, each time, before the new
// window is mapped.
#pragma once

#include <cstdint>
#include <functional>

class QWindow;

namespace kestsss::platform {

// Calls `react` with the id of each native window that `window` gets from now on, for as
// long as `window` lives.
void OnEachNewNativeWindow(QWindow& window, std::function<void(std::uint32_t id)> react);

}  // namespace kestsss::platform
