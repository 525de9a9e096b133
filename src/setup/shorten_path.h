// Display text for a path that may be too long for its label.
#pragma once

#include <QString>

namespace kestsss {

// `path` itself when it has at most `limit` characters. Otherwise its first 3 characters,
// "..." and the rest of the path from the first separator among its last `limit` - 6
// characters on; only the first 3 and "..." when those hold no separator. The result has at
// most `limit` + 1 characters.
QString ShortenPath(const QString& path, int limit);

}  // namespace kestsss
