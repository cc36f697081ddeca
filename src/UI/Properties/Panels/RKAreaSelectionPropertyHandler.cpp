/*
 * Offers a choice of outline shape and surrounds it with fixed stroke values. storedStyle() builds
 * the full style from the saved shape and those constants, and styleToSave() writes back only the
 * shape and the version mark, so a changed constant takes effect without touching what was saved.
 */
#include "UI/Properties/Panels/RKAreaSelectionPropertyHandler.h"

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKEngineClassRegistry.h"
#include "UI/Properties/Panels/RKLinePropertiesHandler.h"
#include "UI/Properties/RKPropertiesManager.h"

namespace {

inline const QString kOpacity = QStringLiteral("kOpacityKey");

QList<RKPanelField> areaFields()
{
    RKPanelField shape =
        RKPanelField::make(kShapeTypeKey, RKPanelField::Control::KindMatrix, QStringLiteral("Shape:"));
    // The numbers skip 1 and 4, so a shape's number is not its place in the list: Crop_Polygon
    // stands third and carries 3.
    shape.choices = {{0, QStringLiteral("Crop_Square")},
                     {2, QStringLiteral("Crop_Circle")},
                     {3, QStringLiteral("Crop_Polygon")},
                     {5, QStringLiteral("Crop_Custom")}};
    shape.bindable = false;
    return {shape};
}

} // namespace

RKAreaSelectionPropertyHandler::RKAreaSelectionPropertyHandler()
    : RKPanel(QStringLiteral("RKAreaSelectionPropertyHandler"),
              QStringLiteral("mAreaSelectionPropertiesDict"), areaFields())
{
    setProperties();
}

QVariantMap RKAreaSelectionPropertyHandler::storedStyle() const
{
    // A shape that is absent from the store, or is no number, becomes 0, the square.
    const QVariantMap stored = RKPanel::storedStyle();
    // The shape and the version mark come from the store; the outline is fixed.
    QVariantMap style{{kShapeTypeKey, stored.value(kShapeTypeKey, 0).toInt()},
                      {kStrokeWidthKey, 1.0f},
                      {kStrokeKey, 1},
                      {kStrokeColorKey, QVariant::fromValue(platform::Color::blackColor())},
                      {kOpacity, 1.0f},
                      {kStrokeStyleKey, 1}};
    if (stored.contains(kVersion))
        style.insert(kVersion, stored.value(kVersion));
    return style;
}

// The stroke entries are left out because storedStyle() sets them afresh and would ignore saved
// ones.
QVariantMap RKAreaSelectionPropertyHandler::styleToSave() const
{
    QVariantMap saved{{kShapeTypeKey, styleValue(kShapeTypeKey)}};
    // No version mark is written when there is none.
    if (!styleValue(kVersion).isNull())
        saved.insert(kVersion, styleValue(kVersion));
    return saved;
}

void RKAreaSelectionPropertyHandler::controlChanged(const QString &key, const QVariant &value)
{
    // The base class handles the change first, so kindChanged() runs only after that, and only for
    // the shape.
    RKPanel::controlChanged(key, value);
    if (key == kShapeTypeKey)
        RKLinePropertiesHandler::kindChanged();
}

void ravikRegisterRKAreaSelectionPropertyHandler()
{
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKAreaSelectionPropertyHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(
            std::make_shared<RKAreaSelectionPropertyHandler>());
    });
}
