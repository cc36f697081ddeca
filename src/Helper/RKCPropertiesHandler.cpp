/*
 * Keeps settings in one map of variants and converts them on reading, so a number may be stored as
 * a number or as its text. The typed setters write text through setObject, and the typed getters
 * parse it back, giving zero or false for a missing or unreadable value.
 */
#include "Helper/RKCPropertiesHandler.h"

#include "Helper/RKUserDefaultsDelegate.h"

#include <QMutex>

namespace {

// Numbers and their texts alike, read in the C locale whatever the user's locale is.
double numberFrom(const QVariant &value, bool *ok)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString().trimmed().toDouble(ok);
    return value.toDouble(ok);
}

} // namespace

RKCPropertiesHandler *RKCPropertiesHandler::sharedPropertyHandler()
{
    // The lock covers the creation of the instance, not later reads and writes of its map.
    static QMutex lock;
    static RKCPropertiesHandler *instance = nullptr;
    QMutexLocker locker(&lock);
    if (!instance)
        instance = new RKCPropertiesHandler;
    return instance;
}

void RKCPropertiesHandler::setProperties(const QVariantMap &properties)
{
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        mProperty.insert(it.key(), it.value());
}

qint64 RKCPropertiesHandler::integerForKey(const QString &key) const
{
    const QVariant value = mProperty.value(key);
    // Whole-number text is parsed directly, because a double would round values above 2^53. Other
    // text falls through to the double: "2.9" gives 2.
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 whole = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return whole;
    }
    bool ok = false;
    const double number = numberFrom(value, &ok);
    return ok ? qint64(number) : 0;
}

float RKCPropertiesHandler::floatForKey(const QString &key) const
{
    return float(doubleForKey(key));
}

double RKCPropertiesHandler::doubleForKey(const QString &key) const
{
    bool ok = false;
    const double number = numberFrom(mProperty.value(key), &ok);
    return ok ? number : 0.0;
}

bool RKCPropertiesHandler::boolForKey(const QString &key) const
{
    const QVariant value = mProperty.value(key);
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
    }
    // Other values count by their whole part, so "1" is true, while "0.5" becomes 0 and is false.
    return integerForKey(key) != 0;
}

void RKCPropertiesHandler::setInteger(qint64 value, const QString &key)
{
    setObject(QString::number(qint32(value)), key);
}

void RKCPropertiesHandler::setBool(bool value, const QString &key)
{
    setObject(QString::number(value ? 1 : 0), key);
}

void RKCPropertiesHandler::setFloat(float value, const QString &key)
{
    // Shares the text form of setDouble: 0.5 is stored as "0.500000".
    setDouble(double(value), key);
}

void RKCPropertiesHandler::setDouble(double value, const QString &key)
{
    // QString::number is locale-independent: always a point, six decimals as "%f" gives.
    setObject(QString::number(value, 'f', 6), key);
}

void RKCPropertiesHandler::saveInfo(const QVariant &info, const QString &key)
{
    if (mDelegateObject)
        mDelegateObject->saveInfo(info, key);
}
