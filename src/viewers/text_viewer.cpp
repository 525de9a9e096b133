#include "viewers/text_viewer.h"

#include <QFile>
#include <QProcess>
#include <cstdlib>

namespace kestsss::platform {
namespace {
constexpr char ViewerVariable[] = "KESTSSS_TEXT_VIEWER";
constexpr char DefaultViewer[] = "xdg-open";
}  // namespace

std::string TextViewerProgram() {
    const char* chosen = std::getenv(ViewerVariable);
    return chosen != nullptr && *chosen != '\0' ? chosen : DefaultViewer;
}

bool StartTextViewer(const std::string& viewer, const std::string& path) {
    // The path goes to the program as it is, blanks, semicolons and all.
    return QProcess::startDetached(QFile::decodeName(viewer.c_str()),
                                   {QFile::decodeName(path.c_str())});
}

}  // namespace kestsss::platform
