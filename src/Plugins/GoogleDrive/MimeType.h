#pragma once

#include <QString>

namespace MimeType {

// The type an upload is declared with, by the file's extension as written: "mov" a QuickTime movie, "mp4"
// video/mp4, anything else image/ and the extension.
QString mimeTypeForPathExtension(const QString &extension);

// The type of the file itself, read from its content; the extension's type when the content says
// nothing of an image or a movie.
QString mimeTypeForFile(const QString &path);

} // namespace MimeType
