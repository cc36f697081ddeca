#include "Engine/DrawableObjects/RKLineKnobs.h"

#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/RKKnob.h"
#include "Global Declarations/QuartzUtilities.h"
#include "Platform/Foundation/Bundle.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace RKLineKnobs {

QImage knobImageNamed(const QString &name)
{
    // Documents read their lines on worker threads.
    static QMutex lock;
    static QHash<QString, QImage> cache;
    QMutexLocker locker(&lock);
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    const QString path = platform::Bundle::mainBundle().pathForResource(name, QStringLiteral("png"));
    const QImage image = path.isEmpty() ? QImage() : CreateCGImageFromFile(path);
    cache.insert(name, image);
    return image;
}

std::shared_ptr<RKKnob> pointKnob()
{
    return RKKnob::knobWithImage(knobImageNamed(kNormalSelectionKnob), QSizeF(18.0, 20.0));
}

} // namespace RKLineKnobs
