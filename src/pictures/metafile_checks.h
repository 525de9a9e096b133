// Windows metafiles as bytes: what a file is and whether libwmf may read it. Plain parsing,
// no libwmf: the program itself asks these, and leaves the drawing to the caged helper.
#pragma once

#include <QByteArray>

namespace kestsss::platform {

// Whether `data` starts like a metafile: a placeable header, or a standard metafile header
// of a memory or disk metafile.
bool IsMetafile(const QByteArray& data);

// Whether libwmf may read `data`: a standard header, whole records up to the end-of-file
// record, a largest-record size in the header that no record exceeds by being smaller, and
// every bitmap with a known header, bounded dimensions and its pixels inside its record.
bool MetafilePassesChecks(const QByteArray& data);

// Whether `data` starts with the placeable header, which states the picture's frame.
bool IsPlaceable(const QByteArray& data);

// Where the standard header starts: after the placeable header, when there is one.
qsizetype StandardHeaderOffset(const QByteArray& data);

// Type 1 (memory) or 2 (disk), a header of nine words, and one of the two versions the
// desktop writes (1.0 and 3.0), at `at`.
bool HasStandardHeader(const QByteArray& data, qsizetype at);

}  // namespace kestsss::platform
