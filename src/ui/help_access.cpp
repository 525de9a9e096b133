#include "ui/help_access.h"

// The routines are declared for the dialogs that call them; the viewer behind them is not
// part of the program yet, so every request does nothing.

namespace kestsss {

void InitHelp(QWidget&) {}
void ShowHelpContents() {}
void ShowHelpSearch() {}
void ShowHelpOnHelp() {}
void ShowHelpContext(int) {}
void CloseHelp() {}
void SetHelpContext(QWidget&, int) {}

std::string HelpFilePath(std::string_view programDirectory) {
    std::string directory(programDirectory);
    while (!directory.empty() && directory.back() == ' ') {
        directory.pop_back();
    }
    if (directory.empty() || directory.back() != '/') {
        directory += '/';
    }
    return directory + std::string(HelpFileName);
}

}  // namespace kestsss
