#include "Effects/RKFilterEffectCreator.h"

#include "Effects/RKEffect.h"
#include "Effects/RKEffectKeys.h"
#include "Effects/RKFilterGroup.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKObjectCreatorDataSource.h"
#include "Platform/Imaging/CIFilter.h"
#include "Platform/Imaging/CIVector.h"

QVariantMap RKFilterEffectCreator::getProperties() const
{
    QVariantMap properties = RKEffectCreator::getProperties();
    properties.insert(kFilterCategoryId, kFilterToolCategory);
    // Every filter whose centre can be placed starts at the canvas centre.
    const QRectF canvas = dataSource() ? dataSource()->activeCanvasRect() : QRectF();
    for (int i = kFilterStartMask; i <= kFilterEndMask; ++i) {
        const QString itemId = QString::number(i);
        QVariantMap entry = properties.value(itemId).toMap();
        if (!entry.contains(kPositionController))
            continue;
        entry.insert(platform::kCIInputCenterKey,
                     QVariant::fromValue(platform::CIVector::vectorWithPoint(canvas.center())));
        properties.insert(itemId, entry);
    }
    return properties;
}

bool RKFilterEffectCreator::isEffectEquals(const RKEffect &effect) const
{
    const auto *group = dynamic_cast<const RKFilterGroup *>(&effect);
    return RKEffectCreator::isEffectEquals(effect) && group && group->filterCategory() == kFilterToolCategory;
}

void RKFilterEffectCreator::beginEventHandler()
{
    applyEffect();
}

void RKFilterEffectCreator::executeActionWithInfo(const QVariantMap &)
{
    // Begun already when the tool was picked; a second run finds the effect there.
    applyEffect();
}

void RKFilterEffectCreator::resignEventHandler()
{
    // Only the steps of this tool's effects go: the annotation history is not the filter tool's.
    if (dataSource())
        for (const std::shared_ptr<RKEffect> &effect : dataSource()->activeEffects())
            if (effect && isEffectEquals(*effect))
                effect->setUndoManager(nullptr);
    RKEffectCreator::resignEventHandler();
}

void ravikRegisterRKFilterEffectCreator()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKFilterEffectCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKFilterEffectCreator>());
}
