/*
 * Looks up a recording tool's two style dictionaries by a key path made of its tool key, a dot and
 * the entry's name.
 */
#include "Helper/RKRecordPropertyhandler.h"

#include "UI/Properties/RKPropertiesManager.h"

QVariantMap RKRecordPropertyhandler::propertiesDict() const
{
    return RKPropertiesManager::sharedPropertiesManager().propertiesForKeyPath(
        mRecordHandlerKey + QLatin1Char('.') + kProperties);
}

QVariantMap RKRecordPropertyhandler::shadowPropDictionary() const
{
    return RKPropertiesManager::sharedPropertiesManager().propertiesForKeyPath(
        mRecordHandlerKey + QLatin1Char('.') + kShadowProperty);
}
