/*
 * Reads and writes the styles of the panels, with the bundled resource as fallback for what the
 * user has not saved. A stored entry holds the style, the keys whose strings stand for colours,
 * and a version. Reading picks the user's entry or the resource's, adds keys from a resource of
 * another version and turns the colour strings back into colours. Saving goes the other way, drops
 * values a settings file cannot hold and puts the entry back into the one dictionary that the
 * settings keep under a single name.
 */
#include "UI/Properties/RKPropertiesManager.h"

#include "Document/StringConvertor.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/Color.h"

#include <QLoggingCategory>
#include <optional>

Q_LOGGING_CATEGORY(lcPropertiesManager, "ravik.properties.manager")

namespace {

QVariant valueAtKeyPath(const QVariantMap &dictionary, const QString &keyPath)
{
    // Walks down one map per part of the path: "a.b" looks up "a", then "b" inside it. A missing
    // key gives an invalid value, and trying to go deeper from anything that is not a map gives
    // one too.
    const QStringList keys = keyPath.split(QLatin1Char('.'));
    QVariant value = dictionary;
    for (const QString &key : keys) {
        if (value.typeId() != QMetaType::QVariantMap)
            return {};
        value = value.toMap().value(key);
    }
    return value;
}

// Copies the entries of from whose keys into lacks; answers whether any was copied.
bool addMissingKeys(QVariantMap &into, const QVariantMap &from)
{
    bool copied = false;
    for (auto it = from.cbegin(); it != from.cend(); ++it) {
        if (!into.contains(it.key())) {
            into.insert(it.key(), it.value());
            copied = true;
        }
    }
    return copied;
}

// The value as the settings file can hold it; nothing for a value it cannot (an invalid value copied from
// an object that lacks the property, a point): one such value would make the writer refuse the whole file.
std::optional<QVariant> propertyListForm(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDateTime:
        return value;
    case QMetaType::QVariantList: {
        QVariantList kept;
        // An item without a storable form is left out, so the list closes up and later items move
        // forward: a number, a point and a string become a number and a string.
        for (const QVariant &item : value.toList())
            if (const std::optional<QVariant> form = propertyListForm(item))
                kept.append(*form);
        return kept;
    }
    case QMetaType::QVariantMap: {
        QVariantMap kept;
        const QVariantMap map = value.toMap();
        // Unlike in a list, leaving out an entry here does not disturb the others, which keep
        // their keys.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (const std::optional<QVariant> form = propertyListForm(it.value()))
                kept.insert(it.key(), *form);
        return kept;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

RKPropertiesManager &RKPropertiesManager::sharedPropertiesManager()
{
    static RKPropertiesManager manager;
    return manager;
}

void RKPropertiesManager::loadPropertyDefault()
{
    // Runs once per manager, even with several threads calling. A missing or unreadable resource
    // is not tried again, and the defaults then stay empty.
    std::call_once(mLoaded, [this] {
        const QString path =
            platform::Bundle::mainBundle().pathForResource(kDefaultPropertiesName, QString());
        if (path.isEmpty()) {
            qCWarning(lcPropertiesManager) << "The default styles resource is missing";
            return;
        }
        platform::Error error;
        mDefaultsDict = platform::PropertyList::readFile(path, &error).toMap();
        if (mDefaultsDict.isEmpty())
            qCWarning(lcPropertiesManager) << "The default styles resource could not be read:" << path;
    });
}

QVariantMap RKPropertiesManager::propertiesForKeyPath(const QString &keyPath)
{
    const QVariantMap userDefaults =
        platform::UserDefaults::standardUserDefaults().objectForKey(kDefaultPropertiesName).toMap();
    QVariantMap user = valueAtKeyPath(userDefaults, keyPath).toMap();
    // Has to come before mDefaultsDict is read, which is empty until the resource has been loaded.
    loadPropertyDefault();
    const QVariantMap resource = valueAtKeyPath(mDefaultsDict, keyPath).toMap();

    if (user.isEmpty())
        return convertStringToColor(resource);
    // A newer resource adds the keys it introduced; values the user already has are never replaced.
    if (user.contains(kVersion) && resource.contains(kVersion) &&
        QVariant::compare(resource.value(kVersion), user.value(kVersion)) != QPartialOrdering::Equivalent) {
        // Suppose the user's style has version 1 and lacks a key that the resource has at version
        // 2: the key is copied and the version becomes 2. If no key is missing, the user's version
        // stays. The merge goes into the returned style and is not saved here.
        QVariantMap style = user.value(kStyleProperty).toMap();
        if (addMissingKeys(style, resource.value(kStyleProperty).toMap()))
            user.insert(kVersion, resource.value(kVersion));
        user.insert(kStyleProperty, style);
        // The types are completed as well, since a newly added colour would otherwise stay a plain
        // string.
        QVariantMap types = user.value(kTypeKeys).toMap();
        if (addMissingKeys(types, resource.value(kTypeKeys).toMap()))
            user.insert(kTypeKeys, types);
    }
    return convertStringToColor(user);
}

void RKPropertiesManager::saveProperties(const QVariantMap &properties, const QString &keyPath)
{
    // The path is cut at its last dot: "panel.current" gives the entry "panel" and the key
    // "current" inside it.
    const qsizetype dot = keyPath.lastIndexOf(QLatin1Char('.'));
    const QString name = dot < 0 ? keyPath : keyPath.left(dot);
    const QString subKey = dot < 0 ? QString() : keyPath.mid(dot + 1);
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    // The whole dictionary is read, changed in one place and written back, so the other entries
    // survive the save.
    QVariantMap all = defaults.objectForKey(kDefaultPropertiesName).toMap();
    QVariantMap entry = all.value(name).toMap();
    entry.insert(subKey, propertyListForm(convertColorsToString(properties)).value_or(QVariantMap()));
    all.insert(name, entry);
    defaults.setObject(all, kDefaultPropertiesName);
    platform::Error error;
    if (!defaults.synchronize(&error))
        qCWarning(lcPropertiesManager) << "The default styles could not be saved";
}

QVariantMap RKPropertiesManager::convertColorsToString(const QVariantMap &style)
{
    QVariantMap converted = style;
    QVariantMap types;
    for (auto it = style.cbegin(); it != style.cend(); ++it) {
        // The colour becomes a string and its key is noted under the types, because the string
        // alone would not show on reading that it was a colour.
        if (it.value().metaType() == QMetaType::fromType<platform::Color>()) {
            converted.insert(it.key(), StringConvertor::stringValue(it.value().value<platform::Color>()));
            types.insert(it.key(), QStringLiteral("Color"));
        }
    }
    QVariantMap entry{{kStyleProperty, converted}};
    if (!types.isEmpty())
        entry.insert(kTypeKeys, types);
    if (style.contains(kVersion))
        entry.insert(kVersion, style.value(kVersion));
    return entry;
}

QVariantMap RKPropertiesManager::convertStringToColor(const QVariantMap &entry)
{
    QVariantMap style = entry.value(kStyleProperty).toMap();
    const QVariantMap types = entry.value(kTypeKeys).toMap();
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        // A type noted for a key that the style lacks is passed over, so no colour is made up for
        // it.
        if (style.contains(it.key()))
            style.insert(it.key(), QVariant::fromValue(
                                       StringConvertor::colorWithString(style.value(it.key()).toString())));
    }
    // The version beside the style decides. A saved style may carry a copy of its own, which is
    // replaced here, or removed when the entry has none.
    if (entry.contains(kVersion))
        style.insert(kVersion, entry.value(kVersion));
    else
        style.remove(kVersion);
    return style;
}
