#include "setup/shorten_path.h"

namespace kestsss {
namespace {
constexpr QChar Separator = u'/';
constexpr int KeptStart = 3;
constexpr int Ellipsis = 6;  // characters the limit keeps free for the start and "..."
}  // namespace

QString ShortenPath(const QString& path, int limit) {
    const qsizetype length = path.size();
    if (length <= limit) {
        return path;
    }
    const QString start = path.left(KeptStart) + QStringLiteral("...");
    // Positions are counted from 1, as in the old routine: the scan runs from position
    // length - n up to the last one.
    const qsizetype firstPosition = std::max<qsizetype>(1, length - (limit - Ellipsis));
    const qsizetype separator = path.indexOf(Separator, firstPosition - 1);
    return separator < 0 ? start : start + path.mid(separator);
}

}  // namespace kestsss
