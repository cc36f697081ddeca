#pragma once

#include <QList>
#include <memory>

class RKEffect;

using RKEffectList = QList<std::shared_ptr<RKEffect>>;

// A document's whole-image effects, in the order they apply. Binding effects to their panels and
// redrawing are the engine's work.
class RKEffectsContainer {
public:
    RKEffectsContainer() = default;
    RKEffectsContainer(const RKEffectsContainer &) = delete;
    RKEffectsContainer &operator=(const RKEffectsContainer &) = delete;

    qsizetype count() const { return mEffects.size(); }
    // A snapshot, safe to walk while the list changes.
    RKEffectList objectEnumerator() const { return mEffects; }
    std::shared_ptr<RKEffect> objectAtIndex(qsizetype index) const;
    // -1 when absent.
    qsizetype indexOfObject(const std::shared_ptr<RKEffect> &effect) const
    {
        return mEffects.indexOf(effect);
    }
    void addObject(const std::shared_ptr<RKEffect> &effect);
    void insertObject(const std::shared_ptr<RKEffect> &effect, qsizetype index);
    void addObject(const std::shared_ptr<RKEffect> &effect, qsizetype index) { insertObject(effect, index); }
    void removeObject(const std::shared_ptr<RKEffect> &effect) { mEffects.removeAll(effect); }
    void removeObjectAtIndex(qsizetype index);
    void removeAllObjects() { mEffects.clear(); }

private:
    RKEffectList mEffects;
};
