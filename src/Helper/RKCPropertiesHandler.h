#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

class RKUserDefaultsDelegate;

// The helper's one store of the current capture and recording settings, read by every capture tool and
// recording component; each request's settings are merged into it. Numbers written through the typed
// setters are kept as their text in the C locale ("5", "0.500000"), as the components read them back.
// Main thread only.
class RKCPropertiesHandler {
public:
    static RKCPropertiesHandler *sharedPropertyHandler();
    RKCPropertiesHandler(const RKCPropertiesHandler &) = delete;
    RKCPropertiesHandler &operator=(const RKCPropertiesHandler &) = delete;

    // Existing keys are overwritten; none is removed.
    void setProperties(const QVariantMap &properties);
    const QVariantMap &property() const { return mProperty; }

    QVariant objectForKey(const QString &key) const { return mProperty.value(key); }
    QVariant valueForKey(const QString &key) const { return objectForKey(key); }
    void setObject(const QVariant &object, const QString &key) { mProperty.insert(key, object); }
    void removeObjectForKey(const QString &key) { mProperty.remove(key); }

    qint64 integerForKey(const QString &key) const;
    float floatForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;

    void setInteger(qint64 value, const QString &key);
    void setBool(bool value, const QString &key);
    void setFloat(float value, const QString &key);
    void setDouble(double value, const QString &key);
    void setURL(const QVariant &url, const QString &key) { setObject(url, key); }

    // Hands the value on to the delegate; the store itself does not change.
    void saveInfo(const QVariant &info, const QString &key);

    RKUserDefaultsDelegate *mDelegate() const { return mDelegateObject; }
    void setMDelegate(RKUserDefaultsDelegate *delegate) { mDelegateObject = delegate; }

private:
    RKCPropertiesHandler() = default;

    QVariantMap mProperty;
    RKUserDefaultsDelegate *mDelegateObject = nullptr;
};
