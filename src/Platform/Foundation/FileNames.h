#pragma once

#include <QString>

namespace platform {

// The longest file name, in bytes of its encoded form, that the file systems we run on accept.
inline constexpr qsizetype kMaxFileNameBytes = 255;

// The one rule that turns a name from outside (a title, a page name, an application id) into a name
// that stands as one file name inside its folder. Only what cannot stand there changes: '/', NUL and
// other control characters and unpaired surrogates become '_', the names "." and ".." become "_" and
// "__", and a name longer than the limit (less reservedBytes, room for an extension or a number the
// caller adds) is cut on a character boundary. Blanks and dots, leading or trailing, stay. An empty
// name stays empty: what stands in for it is the caller's choice.
//
// Apply it once, where the name is first made from outside text; a name read back from storage is
// used as stored.
QString safeFileName(const QString &name, qsizetype reservedBytes = 0);

} // namespace platform
