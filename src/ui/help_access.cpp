#include "ui/help_access.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>

#include "files/file_lookup.h"
#include "viewers/win_help.h"

namespace kestsss {
namespace {

using platform::HELP_CONTENTS;
using platform::HELP_HELPONHELP;
using platform::HELP_PARTIALKEY;
using platform::HELP_QUIT;

// The viewer ignores the data of HELP_QUIT; the call passes four zero characters all the
// same.
const platform::HelpData QuitData = std::string(4, '\0');
// An empty key opens the keyword search itself.
const platform::HelpData SearchKey = std::string();

struct HelpState {
    QPointer<QWidget> owner;
    std::string helpFile;  // the program's help file, set by InitHelp
};

HelpState& State() {
    static HelpState state;
    return state;
}

}  // namespace

void InitHelp(QWidget& owner) {
    State().owner = &owner;
    State().helpFile = ProgramHelpFile();
}

void ShowHelpContents() {
    platform::WinHelp(State().owner, ProgramHelpFile(), HELP_CONTENTS, std::uint32_t{0});
}

void ShowHelpSearch() {
    platform::WinHelp(State().owner, ProgramHelpFile(), HELP_PARTIALKEY, SearchKey);
}

// No file: the viewer shows its own instructions, which do not need the program's file.
void ShowHelpOnHelp() {
    platform::WinHelp(State().owner, "", HELP_HELPONHELP, std::uint32_t{0});
}

void ShowHelpContext(int contextNumber) {
    platform::WinHelp(State().owner, ProgramHelpFile(), platform::HELP_CONTEXT,
                      static_cast<std::uint32_t>(contextNumber));
}

void CloseHelp() {
    platform::WinHelp(State().owner, ProgramHelpFile(), HELP_QUIT, QuitData);
}

std::string ProgramHelpFile() {
    if (!State().helpFile.empty())
        return State().helpFile;
    return HelpFilePath(platform::ProgramFileDirectory(HelpFileName));
}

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
