// The command line as a whole: the GNU options (--help, --version), the hosts' options that
// name the window a run draws in (--window-id ID, -window-id ID, --root, -root, and the
// variable XSCREENSAVER_WINDOW), and the old switches, which keep their table (start.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/start.h"

namespace kestsss {

// The program's one version number: CMake's project VERSION.
std::string_view ProgramVersion();

// What --help and --version print, in GNU form.
std::string HelpText();
std::string VersionText();

struct CommandLine {
    bool help = false;     // --help came before any --version
    bool version = false;  // --version came before any --help
    // The window a run draws in, as the command line or XSCREENSAVER_WINDOW gives it: the
    // text of --window-id (which wins over the variable), else the variable's.
    std::optional<std::string> windowIdText;
    // --root or -root without a window id: the root window.
    bool root = false;
    // Why the host's options cannot be read ("--window-id needs a window id"); empty when
    // they can.
    std::string trouble;
    // The remaining arguments joined by one blank, read by the switch table.
    std::string switchText;

    // Whether a window is named (or the root asked for): the run is then a hosted one.
    bool NamesWindow() const { return windowIdText.has_value() || root; }
};

// Reads argv, and `hostVariable` (XSCREENSAVER_WINDOW's value, null when unset).
CommandLine ReadCommandLine(int argc, char** argv, const char* hostVariable);

// The mode of the command line: the switch table's for the remaining arguments, and a saver
// run where a window is named and no switch is given. "--window-id ID /c" still opens the
// setup.
StartMode ModeFor(const CommandLine& commandLine);

}  // namespace kestsss
