#include "Platform/Imaging/CIFilterDescription.h"

namespace platform {

QVariantMap CIFilterInputDescription::attributes() const
{
    QVariantMap map{{kCIAttributeClass, attributeClass}, {kCIAttributeDisplayName, displayName}};
    // Values, not references: the type entry is a temporary that would be gone before the loop.
    const std::pair<QString, QVariant> optional[] = {
        {kCIAttributeType, attributeType.isEmpty() ? QVariant() : QVariant(attributeType)},
        {kCIAttributeDefault, defaultValue},
        {kCIAttributeIdentity, identity},
        {kCIAttributeMin, minimum},
        {kCIAttributeMax, maximum},
        {kCIAttributeSliderMin, sliderMinimum},
        {kCIAttributeSliderMax, sliderMaximum},
    };
    for (const auto &[key, value] : optional)
        if (value.isValid())
            map.insert(key, value);
    return map;
}

CIFilterInputDescription ciImageInput(const QString &key, const QString &displayName)
{
    CIFilterInputDescription input;
    input.key = key;
    input.attributeClass = kCIClassImage;
    input.attributeType = kCIAttributeTypeImage;
    input.displayName = displayName;
    return input;
}

CIFilterInputDescription ciValueInput(const QString &key, const QString &attributeClass,
                                      const QString &attributeType, const QString &displayName,
                                      const QVariant &defaultValue, const QVariant &identity)
{
    CIFilterInputDescription input;
    input.key = key;
    input.attributeClass = attributeClass;
    input.attributeType = attributeType;
    input.displayName = displayName;
    input.defaultValue = defaultValue;
    input.identity = identity;
    return input;
}

CIFilterInputDescription ciNumberInput(const QString &key, const QString &attributeType,
                                       const QString &displayName, double defaultValue,
                                       const QVariant &identity, const QVariant &minimum,
                                       const QVariant &maximum, double sliderMinimum, double sliderMaximum)
{
    CIFilterInputDescription input =
        ciValueInput(key, kCIClassNumber, attributeType, displayName, defaultValue, identity);
    input.minimum = minimum;
    input.maximum = maximum;
    input.sliderMinimum = sliderMinimum;
    input.sliderMaximum = sliderMaximum;
    return input;
}

const CIFilterInputDescription *CIFilterDescription::input(const QString &key) const
{
    for (const CIFilterInputDescription &description : inputs)
        if (description.key == key)
            return &description;
    return nullptr;
}

QVariantMap CIFilterDescription::attributes() const
{
    QVariantMap map{{kCIAttributeFilterName, name},
                    {kCIAttributeFilterDisplayName, displayName},
                    {kCIAttributeFilterCategories, categories}};
    for (const CIFilterInputDescription &description : inputs)
        map.insert(description.key, description.attributes());
    map.insert(QStringLiteral("outputImage"), QVariantMap{{kCIAttributeClass, kCIClassImage}});
    return map;
}

} // namespace platform
