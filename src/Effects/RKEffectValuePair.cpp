/*
 * Translates each of the two keys into the index a subclass stores its number under; other keys go
 * to RKEffect, and unconvertible values are set as 0.
 */
#include "Effects/RKEffectValuePair.h"

QVariant RKEffectValuePair::valueForKey(const QString &key) const
{
    for (int i = 0; i < 2; ++i)
        if (key == mKeys[size_t(i)])
            return valueAt(i);
    return RKEffect::valueForKey(key);
}

void RKEffectValuePair::setValueForKey(const QVariant &value, const QString &key)
{
    for (int i = 0; i < 2; ++i)
        if (key == mKeys[size_t(i)]) {
            setValueAt(i, value.toDouble());
            return;
        }
    RKEffect::setValueForKey(value, key);
}
