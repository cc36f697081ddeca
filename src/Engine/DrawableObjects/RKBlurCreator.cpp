/*
 * Turns one press, drag and release of the mouse into a blur. The press builds a unit-sized
 * pending blur with undo off, each drag recomputes its centre and size from the press point, and
 * the release turns undo on again and hands the blur to the data source or lets it go. Meanwhile
 * drawPendingObject() shows the pending blur by filtering the pictures it overlaps.
 */
#include "Engine/DrawableObjects/RKBlurCreator.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"

#include "Engine/DrawableObjects/RKBlur.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"
#include "Engine/RKToolListKeys.h"
#include "Engine/RKUndoManager.h"
#include "Global Declarations/RKPropertiesHandler.h"

#include <QCursor>
#include <cmath>

namespace {

constexpr uint64_t kShiftModifier = 0x20000;

} // namespace

void RKBlurCreator::mouseDown(const RKEvent &event)
{
    // Undo goes off first because the blur's setters register undo steps, which a half-made blur
    // would otherwise leave behind. mouseUp() turns it on again.
    disableUndo();
    RKBaseCreator::mouseDown(event);
    const QVariantMap properties =
        propertiesHandler() ? propertiesHandler()->propertiesDict() : QVariantMap();
    switchToCrosshairCursor();
    auto blur = std::make_shared<RKBlur>(nullptr, nullptr);
    blur->initializeShapeWithRect(RKDrawableObject::unitRectAtOrigin());
    blur->setZoomFactor(zoomFactor());
    blur->setCurrentUndoManager(getActiveUndoManager());
    blur->moveToLocation(mouseDownPoint());
    blur->setToolId(properties.value(kToolActionId).toString());
    blur->setBlurType(properties.value(kBlurTypeKey).toInt());
    blur->setBlurIntensity(properties.value(kBlurIntensityKey).toFloat());
    setPendingObject(blur);
}

void RKBlurCreator::mouseDragged(const RKEvent &event)
{
    RKBaseCreator::mouseDragged(event);
    switchToCrosshairCursor();
    auto blur = std::dynamic_pointer_cast<RKBlur>(pendingObject());
    if (!blur)
        return;
    QPointF offset = mouseDowntoDragOffset();
    if (event.modifierFlags() & kShiftModifier) {
        // With Shift, an offset of (40, -30) becomes (30, -30): the shorter side wins and the
        // signs keep the direction. From a press at (10, 10) the centre is then (25, -5).
        const double side = std::min(std::abs(offset.x()), std::abs(offset.y()));
        offset = QPointF(std::copysign(side, offset.x()), std::copysign(side, offset.y()));
    }
    blur->moveToLocation(mouseDownPoint() + offset / 2);
    blur->setSize(QSizeF(offset.x(), offset.y()));
    if (!blur->layer())
        giveLayers(*blur);
}

void RKBlurCreator::mouseUp(const RKEvent &event)
{
    RKBaseCreator::mouseUp(event);
    // Comes before the early return, so undo is back on even without a pending blur, and before
    // addObject(), so the blur is added with undo on.
    enableUndo();
    auto blur = std::dynamic_pointer_cast<RKBlur>(pendingObject());
    if (!blur)
        return;
    if (!blur->layer())
        giveLayers(*blur);
    const QSizeF size = blur->size();
    // A click without a drag still has the unit size from mouseDown(), so it is not added.
    if (size != QSizeF(0, 0) && size != QSizeF(1, 1) && dataSource())
        dataSource()->addObject(blur, actionInfo());
    blur->updateDirtyRect();
    setPendingObject(nullptr);
    setToolCursor();
}

void RKBlurCreator::drawPendingObject(platform::GraphicsContext &context)
{
    // The blur being dragged filters every image object it lies over, as it will once added.
    auto blur = std::dynamic_pointer_cast<RKBlur>(pendingObject());
    if (!blur || !dataSource())
        return;
    for (const auto &object : dataSource()->getAnnotations()) {
        if (!RKAnnotationRegistry::capabilitiesOf(*object).isPicture ||
            !object->bounds().intersects(blur->bounds()))
            continue;
        // The picture's key lets the blur reuse its filtered pixels from one drag step to the
        // next.
        if (const auto image = std::dynamic_pointer_cast<RKImageObject>(object))
            blur->drawBlurForImage(image->transformedImage(), context, image->transformedImageKey());
    }
}

std::optional<QCursor> RKBlurCreator::cursor() const
{
    return toolCursorNamed(QStringLiteral("Blur_Cursor"));
}

void RKBlurCreator::giveLayers(RKBlur &blur)
{
    blur.setLayer(layerForKey(kAnnotationLayer), layerForKey(kSelectionLayer));
}

void ravikRegisterRKBlurCreator()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKBlurCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKBlurCreator>());
}
