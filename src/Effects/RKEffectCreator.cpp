/*
 * Turns the activation of an effect tool into one effect in the active document, and leaving the
 * tool into its removal. The panel's dictionary feeds both: it initialises the new effect and
 * gives the tool id the effect is tagged with, and the same lookup gives the id to remove by. An
 * effect therefore has to be tagged before it is handed to the data source.
 */
#include "Effects/RKEffectCreator.h"

#include "Effects/RKEffect.h"
#include "Effects/RKEffectKeys.h"
#include "Effects/RKEffectRegistry.h"
#include "Effects/RKEffectsBase.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKObjectCreatorDataSource.h"
#include "Global Declarations/RKPropertiesHandler.h"

#include <QCursor>

QVariantMap RKEffectCreator::getProperties() const
{
    QVariantMap properties = propertiesHandler() ? propertiesHandler()->propertiesDict() : QVariantMap();
    // An id from the panel wins, even an empty one; the default fills in just when the key is
    // absent.
    if (!properties.contains(kEffectActionId) && !defaultToolId().isEmpty())
        properties.insert(kEffectActionId, defaultToolId());
    return properties;
}

bool RKEffectCreator::isEffectEquals(const RKEffect &effect) const
{
    return effect.className() == getProductClassName();
}

bool RKEffectCreator::isEffectAppliedAlready() const
{
    if (!dataSource())
        return false;
    for (const std::shared_ptr<RKEffect> &effect : dataSource()->activeEffects())
        if (effect && isEffectEquals(*effect))
            return true;
    return false;
}

QString RKEffectCreator::getToolId() const
{
    return getProperties().value(kEffectActionId).toString();
}

void RKEffectCreator::executeActionWithInfo(const QVariantMap &)
{
    applyEffect();
}

std::shared_ptr<RKEffect> RKEffectCreator::applyEffect()
{
    if (!dataSource() || isEffectAppliedAlready() || dataSource()->activeCanvasRect().isEmpty())
        return nullptr;
    // Has to come before getProperties(), which reads the panel's dictionary.
    if (propertiesHandler())
        propertiesHandler()->setProperties();
    const QVariantMap properties = getProperties();
    const QString className = getProductClassName();
    if (className.isEmpty())
        return nullptr;
    const std::shared_ptr<RKEffect> effect = RKEffectRegistry::createEffect(className);
    // initWithInfo() is declared by RKEffectsBase, so a product of another base is dropped here.
    auto *base = dynamic_cast<RKEffectsBase *>(effect.get());
    if (!base)
        return nullptr;
    // The first values are the panel's, not a step to undo: the effect has no undo manager yet.
    base->initWithInfo(properties);
    base->setToolId(properties.value(kEffectActionId).toString());
    if (!dataSource()->addEffect(effect))
        return nullptr;
    return effect;
}

void RKEffectCreator::resignEventHandler()
{
    if (dataSource())
        dataSource()->removeEffectWithId(getToolId());
}

std::optional<QCursor> RKEffectCreator::cursor() const
{
    return QCursor(Qt::ArrowCursor);
}
