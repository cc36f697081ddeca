#pragma once

#include "Platform/Imaging/CIFilterDescription.h"
#include "Platform/Imaging/CIImage.h"
#include "Platform/Imaging/CIVector.h"

#include <QStringList>
#include <QTransform>
#include <QVariant>
#include <QVariantMap>
#include <memory>

namespace platform {

inline const QString kCIInputImageKey = QStringLiteral("inputImage");
inline const QString kCIInputBackgroundImageKey = QStringLiteral("inputBackgroundImage");
inline const QString kCIInputMaskImageKey = QStringLiteral("inputMaskImage");
inline const QString kCIInputTransformKey = QStringLiteral("inputTransform");
inline const QString kCIInputCenterKey = QStringLiteral("inputCenter");
inline const QString kCIInputScaleKey = QStringLiteral("inputScale");
inline const QString kCIInputRectangleKey = QStringLiteral("inputRectangle");
inline const QString kCIOutputImageKey = QStringLiteral("outputImage");

// An image filter made by name. Inputs are set and read by key as QVariants: images as CIImage, numbers as
// double, vectors as CIVector, affine transforms as QTransform. The output is computed on request and is
// itself lazy: nothing is rendered until a context renders it.
class CIFilter {
public:
    virtual ~CIFilter() = default;

    // A new filter with no input set (see setDefaults), or nullptr for an unknown name.
    static std::shared_ptr<CIFilter> filterWithName(const QString &name);
    // Every registered name, sorted.
    static QStringList filterNames();

    const QString &name() const { return mDescription.name; }
    const CIFilterDescription &description() const { return mDescription; }
    QVariantMap attributes() const { return mDescription.attributes(); }
    QStringList inputKeys() const;
    QStringList outputKeys() const { return {kCIOutputImageKey}; }

    // An invalid value unsets the input; a key the filter does not take is ignored with a warning.
    void setValue(const QVariant &value, const QString &key);
    // The input's value (invalid when unset), or the output image for "outputImage".
    QVariant valueForKey(const QString &key) const;
    // Sets every input that has a default to it.
    void setDefaults();

    // The null image when a required image input is missing.
    CIImage outputImage() const { return makeOutputImage(); }

protected:
    explicit CIFilter(const CIFilterDescription &description) : mDescription(description) {}

    virtual CIImage makeOutputImage() const = 0;

    // An input's value, the description's default when it is unset or of the wrong kind.
    CIImage imageValue(const QString &key) const;
    double numberValue(const QString &key) const;
    CIVector vectorValue(const QString &key) const;
    QTransform transformValue(const QString &key) const;

private:
    QVariant valueOrDefault(const QString &key) const;

    const CIFilterDescription &mDescription;
    QVariantMap mValues;
};

} // namespace platform
