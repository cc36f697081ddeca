/*
 * Fills the style dictionary that new capture areas start from: a grey outline round a clear
 * inside, with two greys for the knobs. The constructor fills it, so a handler has its defaults
 * from the start.
 */
#include "Helper/RKCapturePropertiesHandler.h"

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Platform/Graphics/Color.h"

RKCapturePropertiesHandler::RKCapturePropertiesHandler()
{
    setDefaultShapeProperty();
}

// insert() replaces the value a key had, so calling this again brings these defaults back and
// leaves other keys as they are.
void RKCapturePropertiesHandler::setDefaultShapeProperty()
{
    mShapePropertiesDict.insert(kShapeTypeKey, mShapeType);
    mShapePropertiesDict.insert(kStrokeKey, 1);
    mShapePropertiesDict.insert(kStrokeColorKey, QVariant::fromValue(platform::Color::colorWithDeviceRed(
                                                     180.0 / 255.0, 180.0 / 255.0, 180.0 / 255.0, 1.0)));
    mShapePropertiesDict.insert(kStyleKey, 1);
    mShapePropertiesDict.insert(kFillStyleKey, 2);
    mShapePropertiesDict.insert(kSolidColorKey, QVariant::fromValue(platform::Color::clearColor()));
    mShapePropertiesDict.insert(kStrokeWidthKey, 2.0f);
    mShapePropertiesDict.insert(kOpacityKey, 0.0f);
    mShapePropertiesDict.insert(kFillComposite, true);
    mShapePropertiesDict.insert(
        kKnobStrokeColorKey,
        QVariant::fromValue(platform::Color::colorWithCalibratedRed(0.51, 0.51, 0.51, 1.0)));
    mShapePropertiesDict.insert(
        kKnobFillColorKey,
        QVariant::fromValue(platform::Color::colorWithCalibratedRed(0.38, 0.38, 0.38, 1.0)));
}
