// Access to the program's help file: the setup dialog's Help menu and F1 in every dialog of
// setup. Help exists only in setup; a saver run never uses it.
#pragma once

#include <string>
#include <string_view>

class QWidget;

namespace kestsss {

inline constexpr std::string_view HelpFileName = "KESTS_SS.HLP";

// The help topics of the dialogs, opened by F1 in them.
namespace help_context {
inline constexpr int SetupDialog = 10;
inline constexpr int FileMenu = 210;
inline constexpr int ChangePasswordDialog = 240;
inline constexpr int LogOptionsDialog = 400;
}  // namespace help_context

// Records `owner` as the help viewer's owner and sets the program's help file. The setup
// dialog calls it before any other request.
void InitHelp(QWidget& owner);
// The help file's contents.
void ShowHelpContents();
// The help file's keyword search.
void ShowHelpSearch();
// The help viewer's own instructions; works without the program's help file.
void ShowHelpOnHelp();
// The topic of a context number.
void ShowHelpContext(int contextNumber);
// Closes the help viewer, so that no help window outlives setup.
void CloseHelp();

// F1 anywhere in `window` (its child controls included) opens the topic `contextNumber`.
// A later call for the same window replaces the number.
void SetHelpContext(QWidget& window, int contextNumber);

// The program's help file: the one InitHelp set, before it the one it would set.
std::string ProgramHelpFile();

// The help file's path for the directory the program was started from: the directory with
// its trailing blanks removed, one separator, then HelpFileName.
std::string HelpFilePath(std::string_view programDirectory);

}  // namespace kestsss
