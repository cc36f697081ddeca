#include "Engine/RKEffectsContainer.h"

#include <algorithm>

std::shared_ptr<RKEffect> RKEffectsContainer::objectAtIndex(qsizetype index) const
{
    if (index < 0 || index >= mEffects.size())
        return nullptr;
    return mEffects.at(index);
}

void RKEffectsContainer::addObject(const std::shared_ptr<RKEffect> &effect)
{
    if (effect)
        mEffects.append(effect);
}

void RKEffectsContainer::insertObject(const std::shared_ptr<RKEffect> &effect, qsizetype index)
{
    if (effect)
        mEffects.insert(std::clamp<qsizetype>(index, 0, mEffects.size()), effect);
}

void RKEffectsContainer::removeObjectAtIndex(qsizetype index)
{
    if (index >= 0 && index < mEffects.size())
        mEffects.removeAt(index);
}
