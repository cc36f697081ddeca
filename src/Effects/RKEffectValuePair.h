#pragma once

#include "Effects/RKEffect.h"

#include <array>

// A part of an effect that holds two numbers under two keys (the skew's perspective angles and shear
// factors): its key paths, and reading and setting them by key.
class RKEffectValuePair : public RKEffect {
public:
    QStringList bindableKeyPaths() const override { return {mKeys[0], mKeys[1]}; }
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;

protected:
    explicit RKEffectValuePair(std::array<QString, 2> keys) : mKeys(std::move(keys)) {}
    virtual double valueAt(int index) const = 0;
    virtual void setValueAt(int index, double value) = 0;
    const QString &keyAt(int index) const { return mKeys[size_t(index)]; }

private:
    std::array<QString, 2> mKeys;
};
