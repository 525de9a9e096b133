// The desktop's help viewer service, WinHelp, on Qt Assistant. A help file is a Qt help
// collection; one viewer serves every request while it runs, on one help file at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

class QWidget;

namespace kestsss::platform {

// The commands with their numbers.
inline constexpr std::uint16_t HELP_CONTEXT = 1;         // the topic of a context number
inline constexpr std::uint16_t HELP_QUIT = 2;            // end the viewer
inline constexpr std::uint16_t HELP_CONTENTS = 3;        // the help file's contents topic
inline constexpr std::uint16_t HELP_HELPONHELP = 4;      // the viewer's own instructions
inline constexpr std::uint16_t HELP_PARTIALKEY = 0x105;  // the keyword index at a word

// A number (context numbers) or a text (keywords), as the command expects.
using HelpData = std::variant<std::uint32_t, std::string>;

// The viewer's own instructions, a help file of their own that lies beside the program.
inline constexpr std::string_view ViewerInstructionsFileName = "HOWTOUSE.HLP";

// Hands `command` with `data` on `helpFile` to the help viewer, starting it when needed.
// `owner` is the window the request comes from; a help file that cannot be opened gives one
// message box over it naming the file. HELP_HELPONHELP takes no file: it shows the
// instructions, in the running viewer when its help file includes them. Other commands are
// ignored.
void WinHelp(QWidget* owner, std::string_view helpFile, std::uint16_t command,
             const HelpData& data);

// Where the viewer's own instructions lie.
std::string ViewerInstructionsFile();

}  // namespace kestsss::platform
