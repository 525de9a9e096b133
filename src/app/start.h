// The program's entry: reads the switch and opens the mode's window.
#pragma once

#include <string>
#include <string_view>

namespace kestsss {

enum class StartMode { Saver, Setup, None };

// The mode of an argument text (the program's arguments joined by one blank), compared
// exactly with the switch table; "" opens setup, any text outside the table nothing.
StartMode ModeForArguments(std::string_view argumentText);

// The program's arguments joined by one blank.
std::string ArgumentText(int argc, char** argv);

// Reads "Keep Log", then opens the saver window or the setup dialog for the argument text.
// Returns once the mode's window is open, or at once for any other text.
void StartFromCommandLine(std::string_view argumentText);

}  // namespace kestsss
