/*
 * Finds the MIME type of an upload, trusting the file's content first and falling back on its
 * extension.
 */
#include "Plugins/GoogleDrive/MimeType.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace MimeType {

QString mimeTypeForPathExtension(const QString &extension)
{
    if (extension == QLatin1String("mov"))
        return QStringLiteral("video/quicktime");
    if (extension == QLatin1String("mp4"))
        return QStringLiteral("video/mp4");
    return QStringLiteral("image/") + extension;
}

QString mimeTypeForFile(const QString &path)
{
    // MatchContent ignores the file name, so a JPEG named "clip.mp4" is still reported as
    // image/jpeg.
    const QString byContent = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent).name();
    if (byContent.startsWith(QLatin1String("image/")) || byContent.startsWith(QLatin1String("video/")))
        return byContent;
    return mimeTypeForPathExtension(QFileInfo(path).suffix());
}

} // namespace MimeType
