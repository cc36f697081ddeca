#include "Global Declarations/QuartzUtilities.h"

#include "Platform/Foundation/Bundle.h"

#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>

#include <stdexcept>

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
    const QString path = resourcePath(name);
    if (path.isEmpty())
        throw std::logic_error(
            QStringLiteral("Couldn't find bundle image resource '%1'").arg(name).toStdString());
    const QImage image = CreateCGImageFromFile(path);
    if (image.isNull())
        throw std::logic_error(QStringLiteral("Failed to load image from %1").arg(path).toStdString());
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
        throw std::invalid_argument("Invalid parameter not satisfying: image");
    QImage tile = image;
    tile.setDevicePixelRatio(1.0);
    return QBrush(tile);
}
