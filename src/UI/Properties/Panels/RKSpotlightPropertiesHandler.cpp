/*
 * Edits two things through one panel: the spotlight areas, with their kind and shadow, and the
 * backdrop, with its blur and tint. Changes enter at controlChanged, which handles the flatten
 * button and the common shadow box itself and passes the rest to the shadow panel base, informing
 * the tool's RKSpotlightCreator on the way. While several areas are selected, a second set of
 * fields stands in, and its shadow box writes to each selected area. Flattening goes through a
 * question, then the creator, then a fresh session. The creator is looked up when needed and can
 * be null, so it is tested before use.
 */
#include "UI/Properties/Panels/RKSpotlightPropertiesHandler.h"

#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKBaseCreator.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/DrawableObjects/RKSpotlightBackgroundObject.h"
#include "Engine/DrawableObjects/RKSpotlightCreator.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKHighlightLayerEngine.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolListKeys.h"
#include "Engine/RKUndoManager.h"
#include "UI/Properties/Panels/RKFlattenSheet.h"
#include "UI/Properties/Panels/RKLinePropertiesHandler.h"

#include <QCheckBox>

namespace {

using Control = RKPanelField::Control;
const QString kDictionary = QStringLiteral("mSpotlightProperties");

// The blur's text: whole steps of ten per cent (3.7 is "30%").
QString intensityText(double intensity)
{
    return QString::asprintf("%d", int(intensity) * 10) + QLatin1Char('%');
}

RKPanelField blurField()
{
    RKPanelField blur = RKPanelField::make(kSpotlightBlurIntensity, Control::Slider, QStringLiteral("Blur:"));
    blur.minimum = 0;
    // The stored value stays between 0 and 10; the text writes 10 as 100%.
    blur.maximum = 10;
    blur.valueText = intensityText;
    return blur;
}

RKPanelField tintField()
{
    return RKPanelField::make(kBackgroundColorState, Control::CheckBox, QStringLiteral("Tint"));
}

RKPanelField tintColourField()
{
    RKPanelField colour =
        RKPanelField::make(kSpotlightBgColor, Control::ColorWell, QStringLiteral("Colour:"));
    // Ties the colour well to the tint box through that box's key.
    colour.enabledByKey = kBackgroundColorState;
    return colour;
}

RKPanelField flattenField()
{
    RKPanelField flatten = RKPanelField::make(RKSpotlightPropertiesHandler::kFlattenButtonKey,
                                              Control::Button, QStringLiteral("Flatten_Ok"));
    flatten.bindable = false;
    return flatten;
}

QList<RKPanelField> spotlightFields()
{
    RKPanelField shape = RKPanelField::make(kShapeTypeKey, Control::KindMatrix, QStringLiteral("Shape:"));
    shape.choices = {{kShapeRectangle, QStringLiteral("Crop_Square")},
                     {kShapeEllipse, QStringLiteral("Crop_Circle")},
                     {kShapePolygon, QStringLiteral("Crop_Polygon")},
                     {kShapeFreehand, QStringLiteral("Crop_Custom")}};
    RKPanelField shadow = RKPanelField::make(kShadowKey, Control::CheckBox, QStringLiteral("Shadow"));
    return {shape,         shadow,      RKShadowPropertiesHandler::customiseField(),
            blurField(),   tintField(), tintColourField(),
            flattenField()};
}

// While several areas are selected: their shadow (mixed until changed), and the backdrop.
QList<RKPanelField> commonFields()
{
    RKPanelField shadow = RKPanelField::make(RKSpotlightPropertiesHandler::kCommonShadowCheck,
                                             Control::CheckBox, QStringLiteral("Shadow"));
    shadow.allowsMixed = true;
    // The box shows a state for the whole selection and is no single object's value. It is kept
    // out of the bindings, and changeCommonPropertyShadowState carries its change to the areas.
    shadow.bindable = false;
    return {shadow,
            RKShadowPropertiesHandler::customiseField(),
            blurField(),
            tintField(),
            tintColourField(),
            flattenField()};
}

} // namespace

RKSpotlightPropertiesHandler::RKSpotlightPropertiesHandler()
    : RKShadowPropertiesHandler(QStringLiteral("RKSpotlightPropertiesHandler"), kDictionary,
                                spotlightFields())
{
    // The panel serves one tool; the palette tells it the same id again.
    setActionId(kSpotlightToolId);
    setCommonFields(commonFields());
    setProperties();
}

// The panel starts with a blur of 3, shown as 30%, and with the tint on in black at half opacity.
QVariantMap RKSpotlightPropertiesHandler::storedStyle() const
{
    return {{kSpotlightBgColor, QVariant::fromValue(platform::Color::colorWithDeviceRed(0, 0, 0, 0.5))},
            {kSpotlightBlurIntensity, 3.0f},
            {kBackgroundColorState, true},
            {kShapeTypeKey, 0},
            {kStrokeWidthKey, 1.0f},
            {kStrokeColorKey, QVariant::fromValue(platform::Color::blackColor())},
            {kStrokeStyleKey, 0},
            {kStrokeKey, 0},
            {kStyleKey, 1},
            {kFillStyleKey, 5},
            {kShadowKey, true}};
}

void RKSpotlightPropertiesHandler::setProperties()
{
    // The factory shadow and style every time: the spotlight keeps nothing between runs.
    setShadowProperties();
    // Names RKPanel directly, so the shadow base's own version, if it has one, is not run; its
    // shadow values are set by the call above.
    RKPanel::setProperties();
}

// The counterpart decides the list. The backdrop is bound through blur, tint colour and tint
// state, an area through its shadow values, kind and shadow switch. Anything that is not a
// drawable object gets no list, which is distinct from an empty one.
std::optional<QStringList>
RKSpotlightPropertiesHandler::bindableKeyPathsForObject(const RKBindable *counterpart) const
{
    const auto *object = dynamic_cast<const RKDrawableObject *>(counterpart);
    if (!object)
        return std::nullopt;
    const QString prefix = kDictionary + QLatin1Char('.');
    if (RKSpotlightCreator::isBackgroundObject(object))
        return QStringList{prefix + kSpotlightBlurIntensity, prefix + kSpotlightBgColor,
                           prefix + kBackgroundColorState};
    // Takes the first five paths of the base's list, so the order of that list matters: a path
    // inserted among them would push another out.
    const QStringList shadow = RKShadowPropertiesHandler::bindableKeyPaths().mid(0, 5);
    return shadow + QStringList{prefix + kShapeTypeKey, prefix + kShadowKey};
}

// Null when the tool has no creator or one of another type.
RKSpotlightCreator *RKSpotlightPropertiesHandler::creator() const
{
    return dynamic_cast<RKSpotlightCreator *>(toolCreator());
}

RKHighlightLayerEngine *RKSpotlightPropertiesHandler::getDatasource() const
{
    const RKSpotlightCreator *spotlight = creator();
    return spotlight ? spotlight->getDatasource() : nullptr;
}

// Dirty means here that a spotlight area is selected, not that a value was changed. Without a
// creator the answer is false, and flattenTheImage then does nothing.
bool RKSpotlightPropertiesHandler::isEffectDirty() const
{
    const RKSpotlightCreator *spotlight = creator();
    return spotlight && spotlight->isSpotlightAreaSelected();
}

void RKSpotlightPropertiesHandler::controlChanged(const QString &key, const QVariant &value)
{
    if (key == kFlattenButtonKey) {
        flattenTheImage();
        return;
    }
    if (key == kCommonShadowCheck) {
        changeCommonPropertyShadowState(value.toBool());
        return;
    }
    RKSpotlightCreator *spotlight = creator();
    // The creator hears of the change before the base call below handles the new kind.
    if (key == kShapeTypeKey && spotlight)
        spotlight->shapeSelectionChanged();
    // Backdrop changes made while there is no area are not undo steps.
    const bool guarded =
        key == kSpotlightBlurIntensity || key == kBackgroundColorState || key == kSpotlightBgColor;
    // This has to enclose the base call, which handles the change. The same condition stands
    // before and after it, so that each false is followed by its true.
    if (guarded && spotlight)
        spotlight->updateUndoEnabledState(false);
    RKShadowPropertiesHandler::controlChanged(key, value);
    if (guarded && spotlight)
        spotlight->updateUndoEnabledState(true);
    // Comes after the base call, so the new kind has been handled by then.
    if (key == kShapeTypeKey)
        RKLinePropertiesHandler::kindChanged();
}

void RKSpotlightPropertiesHandler::updateCommonPropertyView()
{
    // The base refreshes first, so that the mixed state set below is what remains on the box.
    RKShadowPropertiesHandler::updateCommonPropertyView();
    RKPanelView *common = commonPanelView();
    if (!common)
        return;
    // The selected areas' shadows may differ: mixed, and nothing to customise until one state is chosen.
    if (auto *shadow = qobject_cast<QCheckBox *>(common->control(kCommonShadowCheck))) {
        // Blocked so that showing the mixed state is not taken for a click and sent to the areas.
        const QSignalBlocker blocker(shadow);
        shadow->setTristate(true);
        shadow->setCheckState(Qt::PartiallyChecked);
    }
    if (QWidget *customise = common->control(kShadowCustomiseKey))
        customise->setEnabled(false);
}

// The areas are reached through the creator's layer engine; without one, the box and the panel's
// own style still take the state.
void RKSpotlightPropertiesHandler::changeCommonPropertyShadowState(bool on)
{
    // Every selected area takes the state, each as an undoable change of its own.
    if (const RKHighlightLayerEngine *areas = getDatasource())
        for (const auto &area : areas->selectedObjects())
            area->setValueForKey(on, QStringLiteral("shadowCheck"));
    RKPanelView *common = commonPanelView();
    if (auto *shadow = common ? qobject_cast<QCheckBox *>(common->control(kCommonShadowCheck)) : nullptr) {
        const QSignalBlocker blocker(shadow);
        // Once a state is chosen the box is two-state again, so further clicks go between on and
        // off and cannot return to mixed.
        shadow->setTristate(false);
        shadow->setChecked(on);
    }
    // The panel's own style takes the state too, so that it agrees with the areas just changed.
    write(kShadowKey, on);
    if (QWidget *customise = common ? common->control(kShadowCustomiseKey) : nullptr)
        customise->setEnabled(on);
}

// No question is asked unless an area is selected and a document is active. The callback looks the
// creator up when it runs instead of holding a pointer from before the question, and flattenDidEnd
// follows only if there was a creator to flatten with.
void RKSpotlightPropertiesHandler::flattenTheImage()
{
    if (!isEffectDirty() || !RKEngine::sharedEngine()->getActiveDocument())
        return;
    RKFlattenSheet::flattenWithQuestion(panelView(), [this] {
        if (RKSpotlightCreator *spotlight = creator()) {
            spotlight->flattenImage();
            flattenDidEnd();
        }
    });
}

void RKSpotlightPropertiesHandler::flattenDidEnd()
{
    // A fresh session over the flattened picture, keeping the panel's values.
    if (RKSpotlightCreator *spotlight = creator()) {
        // The old session is ended before the same creator begins the new one.
        spotlight->resignEventHandler();
        spotlight->beginCreator();
    }
    // Only the actions recorded with this panel as target are removed; others in the effects undo
    // manager stay.
    if (const auto document = RKEngine::sharedEngine()->activeImageDocument())
        document->effectsUndoManager()->removeAllActionsWithTarget(this);
}

// Lets the engine create the panel by its class name.
void ravikRegisterRKSpotlightPropertiesHandler()
{
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKSpotlightPropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(
            std::make_shared<RKSpotlightPropertiesHandler>());
    });
}
