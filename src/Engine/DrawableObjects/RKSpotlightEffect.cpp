/*
 * Keeps a record of an applied spotlight, with the objects in lists and only their counts and the
 * invert flag in the dictionary, and registers the effect's name together with its factory,
 * creator and panel handler.
 */
#include "Engine/DrawableObjects/RKSpotlightEffect.h"

#include "Effects/RKEffectRegistry.h"

void RKSpotlightEffect::initWithObjects(const ObjectList &areas, const ObjectList &backdrops, bool inverted)
{
    // The objects themselves are kept beside the dictionary, which holds only plain values.
    mAreas = areas;
    // The list is copied but its objects are shared, so later changes to them show here too.
    mBackdrops = backdrops;
    mSpotlightProperties = {{kSpotlightAreaObjects, int(areas.size())},
                            {kSpotlightBgStyleObjects, int(backdrops.size())},
                            {kInvertHighlightState, inverted}};
}

void ravikRegisterRKSpotlightEffect()
{
    RKEffectRegistry::registerKind(
        {QStringLiteral("RKSpotlightEffect"), RKEffectRegistry::factoryOf<RKSpotlightEffect>(),
         QStringLiteral("RKSpotlightCreator"), QStringLiteral("RKSpotlightPropertiesHandler")});
}
