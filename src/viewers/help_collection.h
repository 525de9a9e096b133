// What the help viewer needs of a help file before it is handed over: Qt Assistant opens a
// missing collection by creating an empty one and shows an empty window for a corrupt one,
// so a help file is looked at first and refused here when it cannot be shown.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestsss::platform {

// A help file that can be shown: a Qt help collection with at least one documentation file,
// every one of them present and readable.
struct HelpCollection {
    std::vector<std::string> namespaces;  // of its documentation files, as registered
};

// The collection in `path`, read without changing it; nothing when the file is missing,
// unreadable, not a help collection, or names a documentation file that cannot be read.
std::optional<HelpCollection> ReadHelpCollection(const std::string& path);

}  // namespace kestsss::platform
