/*
 * Picks the one file that stands for a package's thumbnail, or an empty path.
 */
#include "QuickLook/RKThumbnailGenerator.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcThumbnail, "ravik.quicklook.thumbnail")

QString RKThumbnailGenerator::thumbnailFile(const QString &packagePath)
{
    const QString folder = QStringLiteral("%1/%2/").arg(packagePath, kThumbnailFolder);
    // Hidden and system entries count too, and only the first one listed is looked at: a subfolder
    // in that place gives no thumbnail.
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    if (entries.isEmpty())
        return {};
    const QFileInfo file(folder + entries.first());
    if (!file.isFile() || file.size() > kMaximumThumbnailFileSize) {
        qCWarning(lcThumbnail) << "The thumbnail" << file.filePath() << "is no picture file";
        return {};
    }
    return file.filePath();
}
