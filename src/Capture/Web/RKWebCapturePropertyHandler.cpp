/*
 * Fills the inherited style dictionary on construction, so that an area can be styled from it
 * without further set-up.
 */
#include "Capture/Web/RKWebCapturePropertyHandler.h"

#include "Capture/RKCaptureShapeObject.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Platform/Graphics/Color.h"

RKWebCapturePropertyHandler::RKWebCapturePropertyHandler()
{
    setDefaultShapeProperty();
}

// Inserting replaces what a key held, so a later call restores these values and leaves other keys
// alone. The shape type is whatever the inherited member holds at that moment.
void RKWebCapturePropertyHandler::setDefaultShapeProperty()
{
    mShapePropertiesDict.insert(kShapeTypeKey, mShapeType);
    mShapePropertiesDict.insert(kStrokeKey, 0);
    mShapePropertiesDict.insert(kStrokeColorKey, QVariant::fromValue(platform::Color::whiteColor()));
    mShapePropertiesDict.insert(kStrokeWidthKey, 1.0f);
    mShapePropertiesDict.insert(kStyleKey, 1);
    mShapePropertiesDict.insert(kFillStyleKey, 2);
    mShapePropertiesDict.insert(kSolidColorKey, QVariant::fromValue(platform::Color::clearColor()));
    mShapePropertiesDict.insert(kFillComposite, true);
    mShapePropertiesDict.insert(kIsFlipped, true);
}
