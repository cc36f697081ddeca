/*
 * Applies one Core Image filter, chosen by a numeric id, with the values the panel stored for it.
 * The constructor takes the id and properties from a one-entry dictionary; each render then builds
 * a new filter, sets the stored values in their listed order, scales them to the view and crops
 * the result to the picture. Values are kept in the filter's own form, angles in radians and
 * colours as CIColor, while the key accessors speak degrees and strings. Setting a value registers
 * its undo and notifies the owner.
 */
#include "Effects/RKFilter.h"

#include "Effects/RKEffectKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Imaging/CIColor.h"
#include "Platform/Imaging/CIFilterUtility.h"
#include "Platform/Imaging/CIImage.h"
#include "Platform/Imaging/CIViewScaling.h"

#include <QHash>
#include <QImage>
#include <QLoggingCategory>
#include <QMutex>

Q_LOGGING_CATEGORY(lcRKFilter, "ravik.effects.filter")

using platform::CIColor;
using platform::CIImage;

namespace {

// 3.14 / 180: the program's own degree, kept so stored angles read back as they were written.
constexpr double kAngleFactor = 0.017444444444444446;

const QString kInputAngle = QStringLiteral("inputAngle");
const QString kInputColor = QStringLiteral("inputColor");

// The presets are laid over the filter's defaults, and the stored properties over both. Several
// ids may name the same filter, as 7 and 21 do with different presets.
struct FilterRow {
    int id;
    const char *name;
    QVariantMap presets;
};

// A resource picture as a filter image, read once; an invalid value when it is missing.
QVariant resourceImage(const QString &file)
{
    static QMutex mutex;
    static QHash<QString, QVariant> read;
    // Held through the read, so two threads asking for the same file do not both load it.
    QMutexLocker lock(&mutex);
    if (const auto it = read.constFind(file); it != read.constEnd())
        return *it;
    const QString path = platform::Bundle::mainBundle().pathForResource(file, QString());
    const QImage picture(path);
    QVariant value;
    if (picture.isNull()) {
        // The filter that needs it is left out; the person hears of it once (reinstalling brings it back).
        platform::presentError(platform::localized(QStringLiteral("Filter_Resource_Missing_Title")),
                               platform::localized(QStringLiteral("Filter_Resource_Missing_Msg")).arg(file));
    } else {
        value = QVariant::fromValue(CIImage::imageWithQImage(picture));
    }
    // A failed read is remembered too, which is what keeps the message from being shown again.
    read.insert(file, value);
    return value;
}

const QList<FilterRow> &filterTable()
{
    // Id 6 has no row, so no filter is made for it and the picture passes through unchanged.
    // Presets skip the degree conversion: the 3.14 of id 32 is already in radians, and reads as
    // 180 degrees.
    static const QList<FilterRow> table{
        {0, "CIExposureAdjust", {}},
        {1, "CIColorControls", {}},
        {2, "CIColorControls", {}},
        {3, "CIHueAdjust", {}},
        {4, "CISharpenLuminance", {}},
        {5, "CINoiseReduction", {{"inputSharpness", 0.0}}},
        {7, "CIColorMonochrome", {{"inputColor", QVariant::fromValue(CIColor(0.58, 0.557, 0.553, 1.0))}}},
        {8, "CISepiaTone", {{"inputIntensity", 1.0}}},
        {9, "CIColorInvert", {}},
        {10, "CIColorMap", {}},
        {11, "CIColorPosterize", {}},
        {12,
         "CILineOverlay",
         {{"inputNRNoiseLevel", 0.0},
          {"inputNRSharpness", 0.0},
          {"inputContrast", 0.10661},
          {"inputThreshold", 5.65032}}},
        {13, "CIEdgeWork", {}},
        {14, "CIEdges", {}},
        {15, "CIBloom", {}},
        {16, "CIGlassDistortion", {}},
        {17, "CIPixellate", {}},
        {18, "CIHexagonalPixellate", {}},
        {19, "CIPointillize", {}},
        {20, "CICrystallize", {}},
        {21, "CIColorMonochrome", {}},
        {22, "CIDotScreen", {}},
        {23, "CILineScreen", {}},
        {24, "CIHatchedScreen", {}},
        {25, "CICircularScreen", {}},
        {26, "CICMYKHalftone", {}},
        {27, "CIOpTile", {}},
        {28, "CIKaleidoscope", {}},
        {29, "CIBumpDistortion", {{"inputScale", 0.5}}},
        {30, "CICircleSplashDistortion", {}},
        {31, "CIPinchDistortion", {{"inputScale", 0.5}}},
        {32, "CITwirlDistortion", {{"inputAngle", 3.14}}},
    };
    return table;
}

bool isNullMarker(const QVariant &value)
{
    // An invalid variant counts as null, so an absent property and a stored null are treated
    // alike.
    return value.isNull();
}

} // namespace

RKFilter::RKFilter(const QVariantMap &info)
{
    if (info.isEmpty())
        return;
    mFilterId = info.firstKey();
    setProperties(info.first());
    // Renders use this object just as a sign that the id has a filter; they work on their own.
    mFilter = getFilterWithId(mFilterId);
}

std::shared_ptr<platform::CIFilter> RKFilter::getFilterWithId(const QString &filterId)
{
    bool ok = false;
    const int id = filterId.toInt(&ok);
    if (!ok)
        return nullptr;
    for (const FilterRow &row : filterTable()) {
        if (row.id != id)
            continue;
        auto filter = getFilterWithName(QString::fromLatin1(row.name));
        if (!filter)
            return nullptr;
        for (auto it = row.presets.cbegin(); it != row.presets.cend(); ++it)
            filter->setValue(it.value(), it.key());
        // Fetched here and not in the table, whose presets are all built on its first use; this
        // way the picture is read when this filter is first made.
        if (id == 10)
            filter->setValue(resourceImage(QStringLiteral("colormap.tiff")),
                             QStringLiteral("inputGradientImage"));
        if (id == 16)
            filter->setValue(resourceImage(QStringLiteral("smoothtexture.tiff")),
                             QStringLiteral("inputTexture"));
        return filter;
    }
    return nullptr;
}

std::shared_ptr<platform::CIFilter> RKFilter::getFilterWithName(const QString &name)
{
    auto filter = platform::CIFilter::filterWithName(name);
    // Gives a value to inputs that neither the presets nor the properties name.
    if (filter)
        filter->setDefaults();
    return filter;
}

void RKFilter::setProperties(const QVariant &properties)
{
    // Leaves mFilterProperty unset, and without it a render returns the picture unchanged. An
    // empty dictionary does set it, so the filter then runs on its defaults and presets.
    if (isNullMarker(properties))
        return;
    const QVariantMap map = properties.toMap();
    if (!mFilterProperty)
        mFilterProperty = QVariantMap();
    // Merges into what is there: keys the new dictionary lacks keep their values.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key() == kInputColor && it.value().metaType() == QMetaType::fromType<QString>())
            mFilterProperty->insert(it.key(),
                                    QVariant::fromValue(CIColor::colorWithString(it.value().toString())));
        else if (it.key() == kInputAngle)
            // The panel's angles are degrees, as the bound accessor takes them.
            mFilterProperty->insert(it.key(), storedForm(it.key(), it.value()));
        else
            mFilterProperty->insert(it.key(), it.value());
    }
}

CIImage RKFilter::imageWithEffectOnInput(const QVariantMap &input) const
{
    const CIImage image = input.value(kInputImageKey).value<CIImage>();
    if (!mFilter || image.isNull())
        return image;
    if (!mFilterProperty)
        return image;
    // A filter of its own for every render, so that the view's scale never builds up on stored values
    // and renders on other threads share nothing.
    const std::shared_ptr<platform::CIFilter> filter = getFilterWithId(mFilterId);
    filter->setValue(QVariant::fromValue(image), platform::kCIInputImageKey);
    // Just the keys listed under "PropertyOrder" reach the filter, in that order. A null value
    // leaves the default or preset in place.
    for (const QVariant &key : mFilterProperty->value(kPropertyOrderKey).toList()) {
        const QVariant value = mFilterProperty->value(key.toString());
        if (!isNullMarker(value))
            filter->setValue(value, key.toString());
    }
    // Comes after the stored values are set, since it works on the inputs the filter holds by
    // then. A scale of 0 or less is ignored.
    if (const double scale = input.value(kViewScaleKey, 1.0).toDouble(); scale > 0 && scale != 1.0)
        platform::ciScaleFilterInputs(*filter, scale);
    CIImage output = filter->outputImage();
    if (output.isNull()) {
        // A filter that makes nothing must not blank the picture and everything after it.
        if (!mReportedNoImage)
            qCWarning(lcRKFilter) << "filter" << mFilterId << filter->name() << "gave no image; skipped";
        // Limits the warning to one for each RKFilter, however often it renders.
        mReportedNoImage = true;
        return image;
    }
    // Id 13 is CIEdgeWork: over black, the parts it leaves clear come out black instead of
    // transparent.
    if (mFilterId.toInt() == 13) {
        const CIImage black = CIFilterUtility::imageWithConstantColor(platform::Color::blackColor());
        output = CIFilterUtility::compositeImage(output, black, QStringLiteral("CISourceOverCompositing"));
    }
    if (output.extent() == image.extent())
        return output;
    // A filter may change the extent, as a bloom spreads past the border; the next item of the
    // group has to get the picture's own bounds.
    return CIFilterUtility::cropImage(output, image.extent());
}

QStringList RKFilter::bindableKeyPaths() const
{
    QStringList paths;
    // The same list a render goes through, so a value that is bound is also one that is applied.
    if (mFilterProperty)
        for (const QVariant &key : mFilterProperty->value(kPropertyOrderKey).toList())
            paths.append(key.toString());
    return paths;
}

const QStringList &RKFilter::accessorKeys()
{
    // The line overlay's noise reduction and threshold and the halftone's under-colour removal are
    // inputs the filter panel offers like the others.
    static const QStringList keys{
        "inputLevels", "inputEdgeIntensity", "inputRadius",      "inputIntensity",  "inputScale",
        "inputAngle",  "inputWidth",         "inputSharpness",   "inputGCR",        "inputCount",
        "inputEV",     "inputContrast",      "inputSaturation",  "inputNoiseLevel", "inputCenter",
        "inputColor",  "inputNRNoiseLevel",  "inputNRSharpness", "inputThreshold",  "inputUCR"};
    return keys;
}

QVariant RKFilter::valueForKey(const QString &key) const
{
    if (!accessorKeys().contains(key))
        return RKBindable::valueForKey(key);
    // Undoes storedForm(): a stored 1.57 reads as about 90 degrees. An absent angle stays invalid
    // and does not turn into 0.
    const QVariant stored = mFilterProperty ? mFilterProperty->value(key) : QVariant();
    if (key == kInputAngle && stored.isValid())
        return stored.toDouble() / kAngleFactor;
    if (key == kInputColor && stored.metaType() == QMetaType::fromType<CIColor>())
        return stored.value<CIColor>().stringRepresentation();
    return stored;
}

QVariant RKFilter::storedForm(const QString &key, const QVariant &outside) const
{
    // 90 degrees are stored as 1.57, narrowed to float.
    if (key == kInputAngle)
        return QVariant(float(outside.toDouble() * kAngleFactor));
    if (key == kInputColor && outside.metaType() == QMetaType::fromType<QString>())
        return QVariant::fromValue(CIColor::colorWithString(outside.toString()));
    return outside;
}

void RKFilter::setValueForKey(const QVariant &value, const QString &key)
{
    if (!accessorKeys().contains(key)) {
        RKBindable::setValueForKey(value, key);
        return;
    }
    // Taken before the insert, and in the outside form, because the undo passes it through
    // storedForm() again. A raw 1.57 would be taken for degrees and stored as about 0.027.
    const QVariant previous = valueForKey(key);
    registerUndo([this, previous, key] { setValueForKey(previous, key); });
    if (mFilterProperty)
        mFilterProperty->insert(key, storedForm(key, value));
    // Both notices follow the insert, so whoever reads the value or renders in response gets the
    // new one.
    didChangeValueForKey(key);
    effectDidChange();
}
