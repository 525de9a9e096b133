#include "viewers/win_help.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>

#include "files/file_lookup.h"
#include "viewers/help_collection.h"
#include "viewers/help_viewer.h"
#include "viewers/process_windows.h"

namespace kestsss::platform {
namespace {

// Where an installed program keeps its files, relative to its own directory.

// The keyword identifiers by which a help file marks its contents topic, and by which the
// viewer's instructions mark their first page.
constexpr char ContentsIdentifier[] = "contents";
constexpr char InstructionsIdentifier[] = "how-to-use-help";

// ---- Turning requests into remote-control commands ----

// The remote-control input is one command a line, several separated by ";": a text from a
// caller must not add commands of its own.
QString SafeArgument(const std::string& text) {
    QString argument = QString::fromStdString(text);
    argument.remove(QLatin1Char(';'));
    argument.remove(QLatin1Char('\n'));
    argument.remove(QLatin1Char('\r'));
    return argument.trimmed();
}

QString DataText(const HelpData& data) {
    if (const auto* number = std::get_if<std::uint32_t>(&data))
        return QString::number(*number);
    return SafeArgument(std::get<std::string>(data));
}

QString ContextCommands(const HelpData& data) {
    return QStringLiteral("activateIdentifier ") + DataText(data);
}

QString ContentsCommands(const HelpData&) {
    return QStringLiteral("activateIdentifier %1;show contents;expandToc 1")
        .arg(QLatin1String(ContentsIdentifier));
}

// An empty key opens the keyword index itself, for the user to type in.
QString PartialKeyCommands(const HelpData& data) {
    const QString key = DataText(data);
    if (key.isEmpty())
        return QStringLiteral("show index");
    return QStringLiteral("activateKeyword ") + key;
}

QString HelpOnHelpCommands(const HelpData&) {
    return QStringLiteral("activateIdentifier %1;show contents;expandToc 1")
        .arg(QLatin1String(InstructionsIdentifier));
}

struct CommandHandling {
    std::uint16_t command;
    QString (*remoteCommands)(const HelpData& data);
};

// HELP_QUIT is not among them: it ends the viewer instead of talking to it.
constexpr CommandHandling Commands[] = {
    {HELP_CONTEXT, ContextCommands},
    {HELP_CONTENTS, ContentsCommands},
    {HELP_PARTIALKEY, PartialKeyCommands},
    {HELP_HELPONHELP, HelpOnHelpCommands},
};

const CommandHandling* FindHandling(std::uint16_t command) {
    const auto found =
        std::find_if(std::begin(Commands), std::end(Commands),
                     [command](const auto& entry) { return entry.command == command; });
    return found == std::end(Commands) ? nullptr : found;
}

// ---- The viewer and its help file ----

// The help file the running viewer was started on, and what it holds.
struct ShownHelp {
    std::string file;
    HelpCollection collection;
};

ShownHelp& Shown() {
    static ShownHelp shown;
    return shown;
}

void ShowCannotOpen(QWidget* owner, const std::string& helpFile, const QString& reason = {}) {
    QString text =
        QStringLiteral("Cannot open the help file\n%1").arg(QString::fromStdString(helpFile));
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    QMessageBox::warning(owner, QStringLiteral("Help"), text);
}

bool Holds(const HelpCollection& collection, const std::string& nameSpace) {
    return std::find(collection.namespaces.begin(), collection.namespaces.end(), nameSpace) !=
           collection.namespaces.end();
}

// A running viewer whose help file includes the instructions shows them itself.
std::string InstructionsHelpFile() {
    const std::string instructions = ViewerInstructionsFile();
    if (!HelpViewerShows(Shown().file))
        return instructions;
    const std::optional<HelpCollection> own = ReadHelpCollection(instructions);
    const auto included = [](const std::string& name) { return Holds(Shown().collection, name); };
    if (own && std::all_of(own->namespaces.begin(), own->namespaces.end(), included))
        return Shown().file;
    return instructions;
}

// Makes sure a viewer shows `helpFile`; whether one does.
bool EnsureViewerOn(QWidget* owner, const std::string& helpFile) {
    if (HelpViewerShows(helpFile))
        return true;
    const std::optional<HelpCollection> collection = ReadHelpCollection(helpFile);
    if (!collection) {
        ShowCannotOpen(owner, helpFile);
        return false;
    }
    const std::optional<std::string> program = HelpViewerProgram();
    if (!program) {
        ShowCannotOpen(owner, helpFile,
                       QStringLiteral("The help viewer, Qt Assistant, is not installed."));
        return false;
    }
    QPointer<QWidget> failedOwner(owner);
    auto failed = [failedOwner, helpFile] { ShowCannotOpen(failedOwner, helpFile); };
    if (!StartHelpViewer(*program, helpFile, failed)) {
        ShowCannotOpen(owner, helpFile, QStringLiteral("The help viewer did not start."));
        return false;
    }
    Shown() = {helpFile, *collection};
    return true;
}

}  // namespace

void WinHelp(QWidget* owner, std::string_view helpFile, std::uint16_t command,
             const HelpData& data) {
    if (command == HELP_QUIT) {
        EndHelpViewer();
        return;
    }
    const CommandHandling* handling = FindHandling(command);
    if (handling == nullptr)
        return;
    const std::string file =
        command == HELP_HELPONHELP ? InstructionsHelpFile() : std::string(helpFile);
    if (!EnsureViewerOn(owner, file))
        return;
    SendToHelpViewer(handling->remoteCommands(data));
    // Assistant raises its window itself, but leaves it minimised, and a window manager may
    // keep it behind the window that has the focus.
    if (const std::optional<long long> viewer = HelpViewerProcessId())
        BringProcessWindowsToFront(*viewer);
}

std::string ViewerInstructionsFile() {
    return ProgramFileDirectory(ViewerInstructionsFileName) + "/" +
           std::string(ViewerInstructionsFileName);
}

}  // namespace kestsss::platform
