// A run inside a host's window (the hack protocol of XScreenSaver, mate-screensaver and
// xfce4-screensaver, and their settings dialogs' previews): the window id as the hosts write
// it, the check at the start that it names a window to draw in, and the run's window placed
// inside it, at its size, for as long as it exists.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace kestsss::platform {

// A window id as the hosts write it: hexadecimal with "0x" (XScreenSaver, mate-screensaver)
// or decimal (xsecurelock). Nothing for any other text, 0 included, and for a number beyond
// an X id's 29 bits.
std::optional<unsigned long> ParseWindowId(std::string_view text);

// The id as the hosts write it: "0x" and hexadecimal digits.
std::string WindowIdText(unsigned long window);

// Asks the X server at `displayName` (null: DISPLAY's), with a connection of its own closed
// again, whether `window` is a window the run can draw in (it exists and is an input-output
// window). Empty when it is; else why not, as the end of a sentence: "does not exist", ...
std::string HostWindowTrouble(const char* displayName, unsigned long window);

// The root window of the default screen of the X server at `displayName`; 0 without one.
unsigned long DefaultRootWindowOf(const char* displayName);

// Why a hosted run ends on its own: its window was destroyed (by the host, which ended the
// run) or is gone before the run's own window showed in it.
enum class HostWindowEnd { Destroyed, GoneDuringStart };

// Makes `window` (a window of the program's, not yet shown) the run's window inside the
// host's window (run_window.h): its child, at its top-left corner and of its size, transparent
// to input (clicks and keys go on to the host) and never given the focus; from then on it
// follows the host's window's size. `ended` runs on the user-interface thread once, when the
// host's window is destroyed. False when the host's window is already gone: nothing was shown.
bool PlaceInHostWindow(QWidget& window, std::function<void(HostWindowEnd)> ended);

}  // namespace kestsss::platform
