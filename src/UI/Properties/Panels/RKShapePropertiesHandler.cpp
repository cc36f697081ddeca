/*
 * Configures the filled-shape panel for the shape tool by handing its base class the kinds, the
 * fill styles and the name of the style dictionary. What is left here narrows that base: the key
 * paths through which a shape is bound, and which kinds carry text. A registered factory lets the
 * engine create the panel by its class name.
 */
#include "UI/Properties/Panels/RKShapePropertiesHandler.h"

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKEngineClassRegistry.h"

// The eight kinds stand in two rows, so that all of them fit in the palette's column beside the text section.
RKShapePropertiesHandler::RKShapePropertiesHandler()
    : RKFilledShapePropertiesHandler(QStringLiteral("RKShapePropertiesHandler"),
                                     QStringLiteral("mShapePropertiesDict"), kShapeTypeKey,
                                     {{0, QStringLiteral("Square")},
                                      {1, QStringLiteral("RoundedSquare")},
                                      {2, QStringLiteral("Circle")},
                                      {kShapePolygon, QStringLiteral("Pentagon")},
                                      {4, QStringLiteral("Rhombus")},
                                      {kShapeFreehand, QStringLiteral("Custom")},
                                      {6, QStringLiteral("Oval")},
                                      {7, QStringLiteral("Parallelogram")}},
                                     {{{0, QStringLiteral("Radial")},
                                       {1, QStringLiteral("Linear")},
                                       {2, QStringLiteral("Solid")},
                                       {4, QStringLiteral("None")}},
                                      {2},
                                      {0, 1}},
                                     4)
{
    // Runs in the body, after the base has received its tables, so the values are set on a
    // configured panel.
    setProperties();
}

QStringList RKShapePropertiesHandler::bindableKeyPaths() const
{
    return keyPathsWith({kShapeTypeKey, kStyleKey, kFillStyleKey, kSolidColorKey, kFirstColorKey,
                         kSecondColorKey, kColorMixtureRatioKey, kStrokeKey, kStrokeWidthKey, kStrokeColorKey,
                         kStrokeStyleKey, kShadowKey});
}

// Decided by exclusion: a kind added to the table carries text unless it is named here.
bool RKShapePropertiesHandler::kindHasText() const
{
    return kind() != kShapePolygon && kind() != kShapeFreehand;
}

void ravikRegisterRKShapePropertiesHandler()
{
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKShapePropertiesHandler"), [] {
        // The cast only changes the pointer's type; the shared pointer still destroys the object
        // as the class that make_shared created.
        return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<RKShapePropertiesHandler>());
    });
}
