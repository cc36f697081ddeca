#include "Platform/Imaging/CIFilter.h"

#include "Platform/Imaging/CIFilterRegistry.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCIFilter, "ravik.platform.cifilter")

namespace platform {

std::shared_ptr<CIFilter> CIFilter::filterWithName(const QString &name)
{
    const CIFilterRegistration *registration = ciFilterRegistration(name);
    return registration ? registration->create() : nullptr;
}

QStringList CIFilter::filterNames()
{
    QStringList names;
    for (const CIFilterRegistration &registration : ciFilterRegistrations())
        names.append(registration.description->name);
    names.sort();
    return names;
}

QStringList CIFilter::inputKeys() const
{
    QStringList keys;
    for (const CIFilterInputDescription &input : mDescription.inputs)
        keys.append(input.key);
    return keys;
}

void CIFilter::setValue(const QVariant &value, const QString &key)
{
    if (!mDescription.input(key)) {
        qCWarning(lcCIFilter) << mDescription.name << "takes no input" << key;
        return;
    }
    if (value.isValid())
        mValues.insert(key, value);
    else
        mValues.remove(key);
}

QVariant CIFilter::valueForKey(const QString &key) const
{
    if (key == kCIOutputImageKey) {
        const CIImage output = outputImage();
        return output.isNull() ? QVariant() : QVariant::fromValue(output);
    }
    return mValues.value(key);
}

void CIFilter::setDefaults()
{
    for (const CIFilterInputDescription &input : mDescription.inputs)
        if (input.defaultValue.isValid())
            mValues.insert(input.key, input.defaultValue);
}

QVariant CIFilter::valueOrDefault(const QString &key) const
{
    const auto it = mValues.constFind(key);
    if (it != mValues.constEnd())
        return *it;
    const CIFilterInputDescription *input = mDescription.input(key);
    return input ? input->defaultValue : QVariant();
}

CIImage CIFilter::imageValue(const QString &key) const
{
    return mValues.value(key).value<CIImage>();
}

double CIFilter::numberValue(const QString &key) const
{
    bool ok = false;
    const double value = mValues.value(key).toDouble(&ok);
    if (ok)
        return value;
    const CIFilterInputDescription *input = mDescription.input(key);
    return input ? input->defaultValue.toDouble() : 0.0;
}

CIVector CIFilter::vectorValue(const QString &key) const
{
    const QVariant value = mValues.value(key);
    if (value.metaType() == QMetaType::fromType<CIVector>())
        return value.value<CIVector>();
    const CIFilterInputDescription *input = mDescription.input(key);
    return input ? input->defaultValue.value<CIVector>() : CIVector();
}

QTransform CIFilter::transformValue(const QString &key) const
{
    const QVariant value = valueOrDefault(key);
    return value.metaType() == QMetaType::fromType<QTransform>() ? value.value<QTransform>() : QTransform();
}

} // namespace platform
