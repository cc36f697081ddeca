#include "Global Declarations/QuartzUtilities.h"

#include "Platform/Foundation/Bundle.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

Q_LOGGING_CATEGORY(lcQuartzUtilities, "ravik.utilities.images")

namespace {

// Documents render on worker threads too, so the caches are guarded.
QMutex gCacheLock;
QHash<QString, QImage> *gImageCache = nullptr;
QHash<QString, QBrush> *gPatternCache = nullptr;

QString resourcePath(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')))
        return name;
    return platform::Bundle::mainBundle().pathForResource(name, QString());
}

QImage imageNamedLocked(const QString &name)
{
    if (!gImageCache)
        gImageCache = new QHash<QString, QImage>();
    const auto cached = gImageCache->constFind(name);
    if (cached != gImageCache->constEnd())
        return *cached;
    QString path = resourcePath(name);
    if (path.isEmpty() && QFileInfo(name).suffix().isEmpty())
        path = platform::Bundle::mainBundle().pathForResource(name, QStringLiteral("png"));
    const QImage image = path.isEmpty() ? QImage() : CreateCGImageFromFile(path);
    // A missing picture is drawn as nothing; it is logged once and not looked for again.
    if (path.isEmpty())
        qCWarning(lcQuartzUtilities) << "No image resource" << name;
    else if (image.isNull())
        qCWarning(lcQuartzUtilities) << "Cannot read the image" << path;
    gImageCache->insert(name, image);
    return image;
}

} // namespace

QImage CreateCGImageFromFile(const QString &path)
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Patterns tile by pixels, whatever resolution the file claims.
    image.setDevicePixelRatio(1.0);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage GetCGImageNamed(const QString &name)
{
    QMutexLocker locker(&gCacheLock);
    return imageNamedLocked(name);
}

QBrush GetCGPatternNamed(const QString &name)
{
    QMutexLocker locker(&gCacheLock);
    if (!gPatternCache)
        gPatternCache = new QHash<QString, QBrush>();
    const auto cached = gPatternCache->constFind(name);
    if (cached != gPatternCache->constEnd())
        return *cached;
    const QBrush pattern = CreatePatternColor(imageNamedLocked(name));
    gPatternCache->insert(name, pattern);
    return pattern;
}

QBrush CreatePatternColor(const QImage &image)
{
    return CreateImagePattern(image);
}

QBrush CreateImagePattern(const QImage &image)
{
    if (image.isNull())
        return QBrush();
    QImage tile = image;
    tile.setDevicePixelRatio(1.0);
    return QBrush(tile);
}
