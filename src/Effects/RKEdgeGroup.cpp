#include "Effects/RKEdgeGroup.h"

#include "Effects/RKBlurEdge.h"
#include "Effects/RKEffectRegistry.h"
#include "Effects/RKOutlineEdge.h"
#include "Effects/RKSawToothEdge.h"
#include "Effects/RKSineWaveEdge.h"
#include "Effects/RKTornEdge.h"

QString RKEdgeGroup::getClassNameForItemWithId(const QString &itemId) const
{
    switch (itemId.toInt()) {
    case 1:
        return QStringLiteral("RKBlurEdge");
    case 2:
        return QStringLiteral("RKTornEdge");
    case 3:
        return QStringLiteral("RKSineWaveEdge");
    case 4:
        return QStringLiteral("RKSawToothEdge");
    case 5:
        return QStringLiteral("RKOutlineEdge");
    default:
        return QStringLiteral("RKEdge");
    }
}

QString RKEdgeGroup::getItemStateKey() const
{
    return kEdgeStateKey;
}

std::shared_ptr<RKEffect> RKEdgeGroup::createItem(const QString &className, const QVariantMap &info) const
{
    std::shared_ptr<RKEdge> item;
    if (className == QLatin1String("RKBlurEdge"))
        item = std::make_shared<RKBlurEdge>();
    else if (className == QLatin1String("RKTornEdge"))
        item = std::make_shared<RKTornEdge>();
    else if (className == QLatin1String("RKSineWaveEdge"))
        item = std::make_shared<RKSineWaveEdge>();
    else if (className == QLatin1String("RKSawToothEdge"))
        item = std::make_shared<RKSawToothEdge>();
    else if (className == QLatin1String("RKOutlineEdge"))
        item = std::make_shared<RKOutlineEdge>();
    else
        item = std::make_shared<RKEdge>();
    item->initWithInfo(info);
    return item;
}

void ravikRegisterRKEdgeGroup()
{
    RKEffectRegistry::registerKind({QStringLiteral("RKEdgeGroup"), RKEffectRegistry::factoryOf<RKEdgeGroup>(),
                                    QStringLiteral("RKEdgeEffectCreator"),
                                    QStringLiteral("RKEdgesPropertiesHandler")});
}
