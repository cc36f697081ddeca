#include "QuickLook/RKThumbnailGenerator.h"

#include "QuickLook/RKThumbnailRequest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcThumbnail, "ravik.quicklook.thumbnail")

int RKThumbnailGenerator::generate(const QString &packagePath, RKThumbnailRequest &request)
{
    const QString folder = QStringLiteral("%1/%2/").arg(packagePath, kThumbnailFolder);
    // The first entry as the file system lists it.
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    if (entries.isEmpty())
        return -1;
    const QFileInfo file(folder + entries.first());
    // Only a plain file is opened: a pipe or a device would never end.
    if (!file.isFile() || file.size() > kMaximumThumbnailFileSize) {
        qCWarning(lcThumbnail) << "The thumbnail" << file.filePath() << "is no picture file";
        return -1;
    }
    QFile input(file.filePath());
    if (!input.open(QIODevice::ReadOnly))
        return -1;
    QImageReader reader(&input);
    const QImage image = reader.read();
    if (image.isNull()) {
        qCWarning(lcThumbnail) << "The thumbnail" << file.filePath() << "cannot be read:" << reader.errorString();
        return -1;
    }
    request.setImage(image);
    return 0;
}
