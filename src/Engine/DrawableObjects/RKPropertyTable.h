#pragma once

#include "Engine/DrawableObjects/RKStoredProperties.h"
#include "Platform/Graphics/Color.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// How a property's value travels as a QVariant: the form key-value reads give, and how a set reads it.
template <typename Value> struct RKPropertyForm;

template <> struct RKPropertyForm<bool> {
    static QVariant toVariant(bool value) { return value; }
    static bool fromVariant(const QVariant &value) { return value.toBool(); }
};
template <> struct RKPropertyForm<int32_t> {
    static QVariant toVariant(int32_t value) { return value; }
    static int32_t fromVariant(const QVariant &value) { return value.toInt(); }
};
template <> struct RKPropertyForm<int64_t> {
    static QVariant toVariant(int64_t value) { return QVariant::fromValue(qint64(value)); }
    static int64_t fromVariant(const QVariant &value) { return value.toLongLong(); }
};
// Unsigned style numbers (alignment, font traits) travel as signed 64-bit numbers, bit for bit.
template <> struct RKPropertyForm<uint64_t> {
    static QVariant toVariant(uint64_t value) { return QVariant::fromValue(qint64(value)); }
    static uint64_t fromVariant(const QVariant &value) { return uint64_t(value.toLongLong()); }
};
template <> struct RKPropertyForm<double> {
    static QVariant toVariant(double value) { return value; }
    static double fromVariant(const QVariant &value) { return value.toDouble(); }
};
template <> struct RKPropertyForm<QString> {
    static QVariant toVariant(const QString &value) { return value; }
    static QString fromVariant(const QVariant &value) { return value.toString(); }
};
template <> struct RKPropertyForm<QVariantMap> {
    static QVariant toVariant(const QVariantMap &value) { return value; }
    static QVariantMap fromVariant(const QVariant &value) { return value.toMap(); }
};
// A colour that is none reads as an invalid variant; a set takes a colour object or a colour string.
template <> struct RKPropertyForm<std::optional<platform::Color>> {
    static QVariant toVariant(const std::optional<platform::Color> &value)
    {
        return value ? QVariant::fromValue(*value) : QVariant();
    }
    static std::optional<platform::Color> fromVariant(const QVariant &value);
};

// The style properties of one annotation class, each described once: its key, how it is read and how it
// is set (through the class's own setter, so a set does all a setter does), whether the property panels
// bind to it, the key of the style dictionaries it goes by (the stored defaults, the panels' dictionaries)
// and how the class stores it in documents. Key-value reads and writes, the bindable key list, the
// whole-style snapshot that undo restores and the XML of the class's style are all driven from it. A
// class's table names only its own properties; the class asks its base for the rest, and its stored
// properties may name the base's properties, which the class stores in a form of its own.
template <class Object> class RKPropertyTable {
public:
    struct Property {
        QString key;
        std::function<QVariant(const Object &)> get;
        std::function<void(Object &, const QVariant &)> set;
        bool bindable = false;
        // For a dictionary property whose entries panels bind to one by one: the entries' keys.
        QStringList boundEntryKeys = {};
        // The key of the style dictionaries; none when the property has no entry there.
        QString defaultsKey = {};
    };

    // boundBaseKeys: keys of the base's properties that panels bind to on this class only.
    // stored: the properties, the class's own and its base's, as the class's documents hold them.
    RKPropertyTable(std::initializer_list<Property> properties, QStringList boundBaseKeys = {},
                    RKStoredProperties stored = {})
        : mProperties(properties), mBoundBaseKeys(std::move(boundBaseKeys)), mStored(std::move(stored))
    {
    }

    // A property read through getter and written through setter, in the value form of its type.
    template <typename Value, typename Getter, typename Setter>
    static Property property(const QString &key, Getter getter, Setter setter, bool bindable = false,
                             const QString &defaultsKey = {})
    {
        return {key,
                [getter](const Object &object) { return RKPropertyForm<Value>::toVariant(getter(object)); },
                [setter](Object &object, const QVariant &value) {
                    setter(object, RKPropertyForm<Value>::fromVariant(value));
                },
                bindable,
                {},
                defaultsKey};
    }

    const RKStoredProperties &stored() const { return mStored; }

    const Property *find(const QString &key) const
    {
        for (const Property &property : mProperties) {
            if (property.key == key)
                return &property;
        }
        return nullptr;
    }

    // The key of the style dictionaries a key of the table's goes by, also for a bound entry of a
    // dictionary property (the property's key, "." and the entry's key, which is its own style key); none
    // when the key is not the table's.
    std::optional<QString> defaultsKeyOf(const QString &key) const
    {
        if (const Property *property = find(key))
            return property->defaultsKey;
        const qsizetype dot = key.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return std::nullopt;
        const Property *owner = find(key.left(dot));
        const QString entry = key.mid(dot + 1);
        if (owner && owner->boundEntryKeys.contains(entry))
            return entry;
        return std::nullopt;
    }

    // The value, when the key is one of the table's.
    std::optional<QVariant> value(const Object &object, const QString &key) const
    {
        if (const Property *property = find(key))
            return property->get(object);
        return std::nullopt;
    }

    // Sets the value; false when the key is not one of the table's.
    bool setValue(Object &object, const QVariant &value, const QString &key) const
    {
        const Property *property = find(key);
        if (!property)
            return false;
        property->set(object, value);
        return true;
    }

    // The bindable keys, in table order and then the bound base keys, each behind the prefix (a key path
    // to the object).
    QStringList bindableKeys(const QString &prefix = {}) const
    {
        QStringList keys;
        for (const Property &property : mProperties) {
            if (!property.bindable)
                continue;
            if (property.boundEntryKeys.isEmpty())
                keys.append(prefix + property.key);
            for (const QString &entry : property.boundEntryKeys)
                keys.append(prefix + property.key + QLatin1Char('.') + entry);
        }
        for (const QString &key : mBoundBaseKeys)
            keys.append(prefix + key);
        return keys;
    }

    // Every value of the table, keyed by its key: a style that can be put back whole.
    void addValues(const Object &object, QVariantMap &values) const
    {
        for (const Property &property : mProperties)
            values.insert(property.key, property.get(object));
    }

    // Puts back every value of the snapshot that differs from the object's, in table order; values that
    // are the same are left alone, so nothing a setter rebuilds is rebuilt for nothing.
    void restoreValues(Object &object, const QVariantMap &values) const
    {
        for (const Property &property : mProperties) {
            const auto found = values.constFind(property.key);
            if (found != values.constEnd() && property.get(object) != *found)
                property.set(object, *found);
        }
    }

    const std::vector<Property> &properties() const { return mProperties; }

private:
    std::vector<Property> mProperties;
    QStringList mBoundBaseKeys;
    RKStoredProperties mStored;
};
