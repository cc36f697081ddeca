/*
 * Configures the filled shape panel for callouts by passing it the eight kinds, the fill styles
 * and the row length. What it adds itself concerns kinds 6 and 7: kindHasText() singles them out,
 * and validateKindControls() uses that answer to disable every control but the kind cells.
 */
#include "UI/Properties/Panels/RKCalloutPropertiesHandler.h"

#include "Engine/DrawableObjects/RKCallout.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/RKEngineClassRegistry.h"
#include "UI/Properties/Panels/RKPanelView.h"

namespace {

// These two numbers serve both as tags in the constructor's list of kinds and as the test in
// kindHasText(), so the two places cannot drift apart.
constexpr int kBangCallout = 6;
constexpr int kPowCallout = 7;

} // namespace

// The eight kinds stand in rows of three, so that all of them fit in the palette's column.
RKCalloutPropertiesHandler::RKCalloutPropertiesHandler()
    : RKFilledShapePropertiesHandler(QStringLiteral("RKCalloutPropertiesHandler"),
                                     QStringLiteral("mCalloutPropertiesDict"), kCalloutKey,
                                     {{0, QStringLiteral("RectangleCallout")},
                                      {1, QStringLiteral("CircularCallout")},
                                      {2, QStringLiteral("CloudDottedCallout")},
                                      {3, QStringLiteral("CircularDottedCallout")},
                                      {4, QStringLiteral("CloudCallout")},
                                      {5, QStringLiteral("SharpEdgedCallout")},
                                      {kBangCallout, QStringLiteral("BangCallout")},
                                      {kPowCallout, QStringLiteral("PowCallout")}},
                                     {{{0, QStringLiteral("Radial")},
                                       {2, QStringLiteral("Solid")},
                                       {3, QStringLiteral("Glossy")},
                                       {4, QStringLiteral("None")}},
                                      {2, 3},
                                      {0}},
                                     3)
{
    setProperties();
}

QStringList RKCalloutPropertiesHandler::bindableKeyPaths() const
{
    return keyPathsWith({kCalloutKey, kFillStyleKey, kStyleKey, kSolidColorKey, kFirstColorKey,
                         kSecondColorKey, kColorMixtureRatioKey, kStrokeKey, kStrokeWidthKey, kStrokeColorKey,
                         kStrokeStyleKey, kShadowKey});
}

// Tests for the two exceptions, so a new kind counts as having text unless it is added here.
bool RKCalloutPropertiesHandler::kindHasText() const
{
    return kind() != kBangCallout && kind() != kPowCallout;
}

void RKCalloutPropertiesHandler::validateKindControls()
{
    // For a kind with text nothing is touched; this method only disables controls and never
    // enables them again.
    if (kindHasText())
        return;
    // The kind cells stay enabled so that another kind can still be chosen. The view has to exist
    // by now and hold a control for each of the other fields, as the result is used directly.
    for (const RKPanelField &field : fields())
        if (field.key != kCalloutKey)
            panelView()->control(field.key)->setEnabled(false);
}

void ravikRegisterRKCalloutPropertiesHandler()
{
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKCalloutPropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<RKCalloutPropertiesHandler>());
    });
}
