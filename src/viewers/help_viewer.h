// The help viewer behind WinHelp: one Qt Assistant process at a time, started on a help
// collection and driven through its standard input with Assistant's remote-control commands.
#pragma once

#include <functional>
#include <optional>
#include <string>

class QString;

namespace kestsss::platform {

// Where Qt Assistant is installed; nothing when it is not.
std::optional<std::string> HelpViewerProgram();

// Whether a viewer is running on `collectionFile`.
bool HelpViewerShows(const std::string& collectionFile);

// Ends a running viewer, then starts one on `collectionFile` (directly, never through a
// shell). `failed` runs when the viewer ends by itself with a failure, which is Assistant's
// way of saying that it could not open the collection. Whether the viewer started.
bool StartHelpViewer(const std::string& program, const std::string& collectionFile,
                     std::function<void()> failed);

// Hands remote-control commands ("show index", "activateIdentifier 10", ...; several
// separated by ";") to the running viewer.
void SendToHelpViewer(const QString& commands);

// Ends the running viewer and waits for its end, so that no process is left behind.
void EndHelpViewer();

// The running viewer's process id, for the tests that look at it from outside.
std::optional<long long> HelpViewerProcessId();

}  // namespace kestsss::platform
