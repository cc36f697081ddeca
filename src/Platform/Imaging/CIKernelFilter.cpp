#include "Platform/Imaging/CIKernelFilter.h"

#include <cmath>

Q_LOGGING_CATEGORY(lcCIKernelFilter, "ravik.platform.cikernelfilter")

namespace platform {

double CIKernelFilter::number(const QString &key) const
{
    const CIFilterInputDescription *description = this->description().input(key);
    double value = numberValue(key);
    if (!description)
        return std::isfinite(value) ? value : 0.0;
    if (!std::isfinite(value))
        value = description->defaultValue.toDouble();
    if (description->minimum.isValid())
        value = std::max(value, description->minimum.toDouble());
    if (description->maximum.isValid())
        value = std::min(value, description->maximum.toDouble());
    return value;
}

CIColor CIKernelFilter::color(const QString &key) const
{
    const QVariant value = valueForKey(key);
    if (value.metaType() == QMetaType::fromType<CIColor>())
        return value.value<CIColor>();
    if (value.metaType() == QMetaType::fromType<QString>()) {
        bool ok = false;
        const CIColor parsed = CIColor::colorWithString(value.toString(), &ok);
        if (ok)
            return parsed;
    }
    const CIFilterInputDescription *description = this->description().input(key);
    return description ? description->defaultValue.value<CIColor>() : CIColor();
}

CIImage CIKernelFilter::inputForMissing(const QString &key) const
{
    qCWarning(lcCIKernelFilter) << name() << "has no" << key << "and leaves its image unchanged";
    return input();
}

CIImage CIKernelFilter::makeOutputImage() const
{
    if (description().input(kCIInputImageKey) && input().isNull())
        return {};
    return mEntry.build(*this);
}

CIFilterInputDescription ciInputImage()
{
    return ciImageInput(kCIInputImageKey, QStringLiteral("Image"));
}

CIFilterInputDescription ciCenterInput(double x, double y)
{
    return ciValueInput(kCIInputCenterKey, kCIClassVector, kCIAttributeTypePosition, QStringLiteral("Center"),
                        QVariant::fromValue(CIVector(x, y)));
}

CIFilterInputDescription ciAngleInput(double defaultValue, double sliderMin, double sliderMax)
{
    return ciNumberInput(QStringLiteral("inputAngle"), QStringLiteral("CIAttributeTypeAngle"),
                         QStringLiteral("Angle"), defaultValue, 0.0, QVariant(), QVariant(), sliderMin,
                         sliderMax);
}

CIFilterInputDescription ciScalarInput(const QString &key, const QString &type, const QString &displayName,
                                       double defaultValue, double minimum, double sliderMin,
                                       double sliderMax, const QVariant &maximum)
{
    return ciNumberInput(key, type, displayName, defaultValue, QVariant(), minimum, maximum, sliderMin,
                         sliderMax);
}

CIFilterInputDescription ciColorInput(const QString &key, const CIColor &defaultValue)
{
    return ciValueInput(key, kCIClassColor, QStringLiteral("CIAttributeTypeColor"), QStringLiteral("Color"),
                        QVariant::fromValue(defaultValue));
}

QStringList ciStillCategories(const QString &kind)
{
    return {kind, kCICategoryVideo, kCICategoryStillImage, kCICategoryBuiltIn};
}

} // namespace platform
