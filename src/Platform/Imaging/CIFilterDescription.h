#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace platform {

// Attribute keys and values of a filter description, with the filter layer's own spellings.
inline const QString kCIAttributeFilterName = QStringLiteral("CIAttributeFilterName");
inline const QString kCIAttributeFilterDisplayName = QStringLiteral("CIAttributeFilterDisplayName");
inline const QString kCIAttributeFilterCategories = QStringLiteral("CIAttributeFilterCategories");
inline const QString kCIAttributeClass = QStringLiteral("CIAttributeClass");
inline const QString kCIAttributeType = QStringLiteral("CIAttributeType");
inline const QString kCIAttributeDefault = QStringLiteral("CIAttributeDefault");
inline const QString kCIAttributeIdentity = QStringLiteral("CIAttributeIdentity");
inline const QString kCIAttributeMin = QStringLiteral("CIAttributeMin");
inline const QString kCIAttributeMax = QStringLiteral("CIAttributeMax");
inline const QString kCIAttributeSliderMin = QStringLiteral("CIAttributeSliderMin");
inline const QString kCIAttributeSliderMax = QStringLiteral("CIAttributeSliderMax");
inline const QString kCIAttributeDisplayName = QStringLiteral("CIAttributeDisplayName");

inline const QString kCIAttributeTypeImage = QStringLiteral("CIAttributeTypeImage");
inline const QString kCIAttributeTypeScalar = QStringLiteral("CIAttributeTypeScalar");
inline const QString kCIAttributeTypeDistance = QStringLiteral("CIAttributeTypeDistance");
inline const QString kCIAttributeTypePosition = QStringLiteral("CIAttributeTypePosition");
inline const QString kCIAttributeTypeRectangle = QStringLiteral("CIAttributeTypeRectangle");
inline const QString kCIAttributeTypeTransform = QStringLiteral("CIAttributeTypeTransform");

inline const QString kCIClassImage = QStringLiteral("CIImage");
inline const QString kCIClassNumber = QStringLiteral("NSNumber");
inline const QString kCIClassVector = QStringLiteral("CIVector");
inline const QString kCIClassAffineTransform = QStringLiteral("NSAffineTransform");
inline const QString kCIClassColor = QStringLiteral("CIColor");

inline const QString kCICategoryBuiltIn = QStringLiteral("CICategoryBuiltIn");
inline const QString kCICategoryStillImage = QStringLiteral("CICategoryStillImage");
inline const QString kCICategoryVideo = QStringLiteral("CICategoryVideo");
inline const QString kCICategoryHighDynamicRange = QStringLiteral("CICategoryHighDynamicRange");
inline const QString kCICategoryInterlaced = QStringLiteral("CICategoryInterlaced");
inline const QString kCICategoryNonSquarePixels = QStringLiteral("CICategoryNonSquarePixels");
inline const QString kCICategoryGeometryAdjustment = QStringLiteral("CICategoryGeometryAdjustment");
inline const QString kCICategoryStylize = QStringLiteral("CICategoryStylize");
inline const QString kCICategoryCompositeOperation = QStringLiteral("CICategoryCompositeOperation");

// One input of a filter: its key, the kind of value and, for numbers, the ranges. Unset values are
// invalid QVariants and are left out of the attribute dictionary.
struct CIFilterInputDescription {
    QString key;
    QString attributeClass;
    QString attributeType;
    QString displayName;
    QVariant defaultValue;
    QVariant identity;
    QVariant minimum;
    QVariant maximum;
    QVariant sliderMinimum;
    QVariant sliderMaximum;

    QVariantMap attributes() const;
};

// Inputs as descriptions list them: an image; a value of another class with its default; a number with
// its ranges.
CIFilterInputDescription ciImageInput(const QString &key, const QString &displayName);
CIFilterInputDescription ciValueInput(const QString &key, const QString &attributeClass,
                                      const QString &attributeType, const QString &displayName,
                                      const QVariant &defaultValue, const QVariant &identity = {});
CIFilterInputDescription ciNumberInput(const QString &key, const QString &attributeType,
                                       const QString &displayName, double defaultValue,
                                       const QVariant &identity, const QVariant &minimum,
                                       const QVariant &maximum, double sliderMinimum, double sliderMaximum);

// What a filter is and takes: its name, display name, categories and inputs, in order.
struct CIFilterDescription {
    QString name;
    QString displayName;
    QStringList categories;
    QList<CIFilterInputDescription> inputs;

    const CIFilterInputDescription *input(const QString &key) const;
    // The attribute dictionary: the filter's name, display name and categories, one dictionary per input
    // key and one for "outputImage".
    QVariantMap attributes() const;
};

} // namespace platform
