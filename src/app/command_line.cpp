/*
 * Sorts the arguments in one pass into GNU options, window options and leftovers, then settles
 * which window source wins once all have been seen. The leftovers become the switch text, which
 * ModeFor passes to the switch table unless a named window alone already means a saver run.
 * Nothing is printed or checked on the X server here: problems travel to the caller in the result.
 */
#include "app/command_line.h"

#include <vector>

namespace kestsss {

std::string_view ProgramVersion() {
    return KESTSSS_VERSION;
}

std::string HelpText() {
    return R"(Usage: kestsss [SWITCH] [--window-id ID | --root]
   or: kestsss --help | --version
Kest's Screen Saver: a cartoon face (or a picture of your own) travels over the screen and
cries "ow!" at its edges.

  /s, /S, s, S, -s, -S   run the saver
  /c, /C, c, C, -c, -C   open the setup dialog (also with no switch at all)
      --window-id ID, -window-id ID
                         run the saver inside the X window ID (hexadecimal with 0x,
                         or decimal), as a host's display mode or preview; wins over
                         XSCREENSAVER_WINDOW
      --root, -root      run the saver inside the window that XSCREENSAVER_WINDOW
                         names, or on the root window
      --help             display this help and exit
      --version          output version information and exit

With XSCREENSAVER_WINDOW set (as XScreenSaver, mate-screensaver and xfce4-screensaver
set it), a start without a switch runs the saver inside that window. A run inside a
host's window takes no grab and watches no input: the host ends it, and locks.

Exit status: 0 when the run or the setup ended as it should; 1 when there is no X
display to show on; 2 when a password-protected run could not lock the screen, or a
window to draw in is not a usable window.

Settings: ~/.config/kestsss/control.ini (or $KESTSSS_WINDIR). Full documentation:
man kestsss, and F1 in the setup dialog.
)";
}

std::string VersionText() {
    return "kestsss (Kest's Screen Saver) " + std::string(ProgramVersion()) + "\n";
}

CommandLine ReadCommandLine(int argc, char** argv, const char* hostVariable) {
    CommandLine line;
    std::optional<std::string> optionWindow;
    std::vector<std::string_view> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "--version") {
            // The first of the two options wins; later ones are swallowed and do not reach the
            // switch text.
            if (!line.help && !line.version) {
                (argument == "--help" ? line.help : line.version) = true;
            }
        } else if (argument == "--root" || argument == "-root") {
            line.root = true;
        } else if (argument == "--window-id" || argument == "-window-id") {
            if (i + 1 >= argc) {
                line.trouble = std::string(argument) + " needs a window id";
                // An empty id still counts as a named window, so without a switch the mode is
                // Saver and the caller gets to report the trouble instead of opening the setup. It
                // also keeps the host's variable from stepping in.
                optionWindow = "";
            } else {
                // The next argument is taken whatever it looks like: "--window-id /s" makes "/s"
                // the id and leaves no switch.
                optionWindow = argv[++i];
            }
        } else if (argument.starts_with("--window-id=")) {
            optionWindow = std::string(argument.substr(std::string_view("--window-id=").size()));
        } else {
            rest.push_back(argument);
        }
    }
    if (optionWindow) {
        line.windowIdText = optionWindow;
    } else if (hostVariable != nullptr && *hostVariable != '\0') {
        line.windowIdText = hostVariable;
    }
    // An id from either source beats --root, so --root with the variable set means the variable's
    // window.
    if (line.windowIdText) {
        line.root = false;
    }
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i > 0) {
            line.switchText += ' ';
        }
        // The table compares the whole joined text, so "/s" followed by "x" becomes "/s x" and
        // matches no entry.
        line.switchText += rest[i];
    }
    return line;
}

StartMode ModeFor(const CommandLine& commandLine) {
    // Tested before the table, where an empty text means setup.
    if (commandLine.NamesWindow() && commandLine.switchText.empty()) {
        return StartMode::Saver;
    }
    return ModeForArguments(commandLine.switchText);
}

}  // namespace kestsss
