/*
 * Keeps one pending shape over the display under the pointer and passes it to the data source when
 * the mouse comes up. beginEventHandler sets up the first shape, and mouseMoved replaces it
 * through followDisplayAt only when the pointer reaches another display. Replacements go through
 * setPendingObject, which marks both the old and the new area for redrawing. The pending shape and
 * the current display id are the state these steps share.
 */
#include "Helper/RKFullScreenCreator.h"

#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKEvent.h"
#include "Engine/RKObjectCreatorDataSource.h"
#include "Global Declarations/RKPropertiesHandler.h"

#include <QWidget>

namespace {

constexpr int64_t kNoRotationKnobs = 0x10000;

// The shape is built on the unit rectangle, then moved and sized to the target less one point per
// side. A 1440 by 900 display at the origin gives a shape of 1438 by 898 centred on (720, 450).
std::shared_ptr<RKShapeObject> shapeCovering(const QRectF &rect)
{
    auto shape = std::make_shared<RKShapeObject>(nullptr, nullptr);
    const QRectF unit = RKDrawableObject::unitRectAtOrigin();
    shape->appendOutline(platform::BezierPath::bezierPathWithRect(unit));
    shape->initializeShapeWithRect(unit);
    const QRectF inset = rect.adjusted(1, 1, -1, -1);
    shape->moveToLocation(inset.center());
    shape->updateSize(inset.size());
    return shape;
}

void withoutKnobs(RKShapeObject &shape)
{
    shape.setResizableWithKnobs(0);
    shape.setRotatebleWithKnobs(kNoRotationKnobs);
}

} // namespace

RKFullScreenCreator::RKFullScreenCreator(RKObjectCreatorDataSource *dataSource)
    : RKBaseEventHandler(dataSource)
{
}

// Unlike createFullScreenObject, this neither assigns layers nor touches the pending object, so
// the caller decides where the shape goes.
std::shared_ptr<RKShapeObject> RKFullScreenCreator::fullscreenObjectForRect(const QRectF &rect,
                                                                            const QVariantMap &properties)
{
    std::shared_ptr<RKShapeObject> shape = shapeCovering(rect);
    withoutKnobs(*shape);
    shape->setProperties(properties);
    return shape;
}

QCursor RKFullScreenCreator::captureCursor()
{
    return RKCursorController::cursorWithImageNamed(QStringLiteral("Capture_cursor"), QPoint(16, 16),
                                                    Qt::CrossCursor);
}

bool RKFullScreenCreator::pointLiesInAnyObject(const RKObjectCreatorDataSource *dataSource, QPointF point)
{
    if (!dataSource)
        return false;
    // Growing the bounds by one point undoes the inset of shapeCovering: an outline from 1 to 1439
    // is tested as 0 to 1440, so a point on the display's very edge still counts.
    for (const auto &object : dataSource->objectContainer())
        if (object && object->transformedPath().bounds().adjusted(-1, -1, 1, 1).contains(point))
            return true;
    return false;
}

void RKFullScreenCreator::beginEventHandler()
{
    const std::shared_ptr<platform::WindowServer> &server = mMultiscreenUtility.windowServer();
    if (!server)
        return;
    // The pointer location is looked up as it is, while followDisplayAt has to flip an event's
    // location first.
    mCureentDisplayId = mMultiscreenUtility.getDisplayIDAtPoint(server->pointerLocation());
    createFullScreenObject(mMultiscreenUtility.getDisplayBounds(mCureentDisplayId));
}

void RKFullScreenCreator::createFullScreenObject(const QRectF &rect)
{
    std::shared_ptr<RKShapeObject> shape = shapeCovering(rect);
    if (RKObjectCreatorDataSource *source = dataSource())
        shape->setLayer(source->layerForKey(kAnnotationLayer), source->layerForKey(kSelectionLayer));
    shape->setProperties(propertiesHandler() ? propertiesHandler()->propertiesDict() : QVariantMap());
    setPendingObject(shape);
    withoutKnobs(*shape);
}

void RKFullScreenCreator::setPendingObject(std::shared_ptr<RKDrawableObject> object)
{
    // Setting the same object again must not cause a redraw.
    if (object == mPendingObject)
        return;
    // The display that was highlighted is drawn without it.
    if (mPendingObject)
        mPendingObject->updateDirtyRect();
    mPendingObject = std::move(object);
    if (mPendingObject)
        mPendingObject->updateDirtyRect();
}

void RKFullScreenCreator::mouseDown(const RKEvent &event)
{
    RKBaseEventHandler::mouseDown(event);
}

void RKFullScreenCreator::mouseUp(const RKEvent &event)
{
    RKBaseEventHandler::mouseUp(event);
    if (!mPendingObject)
        return;
    const std::shared_ptr<RKDrawableObject> chosen = mPendingObject;
    // Cleared before addObject, so whatever that call sets off finds no pending object. The
    // display id stays, so a new highlight appears only after the pointer has moved to another
    // display.
    mPendingObject.reset();
    if (RKObjectCreatorDataSource *source = dataSource())
        source->addObject(chosen);
}

void RKFullScreenCreator::mouseMoved(const RKEvent &event)
{
    RKBaseEventHandler::mouseMoved(event);
    followDisplayAt(event.locationInWindow());
}

void RKFullScreenCreator::followDisplayAt(QPointF screenPoint)
{
    const uint32_t display = mMultiscreenUtility.getDisplayIDAtPoint(
        RKMultipleScreenCaptureUtility::flipTransform().map(screenPoint));
    if (display == mCureentDisplayId)
        return;
    // Recorded even when nothing gets highlighted, so further moves on a chosen display stop at
    // the comparison above.
    mCureentDisplayId = display;
    const QRectF bounds = mMultiscreenUtility.getDisplayBounds(display);
    // Over the display already chosen nothing is highlighted.
    if (pointLiesInAnyObject(dataSource(), screenPoint)) {
        setPendingObject(nullptr);
        return;
    }
    createFullScreenObject(bounds);
}

void RKFullScreenCreator::drawPendingObject(platform::GraphicsContext &context)
{
    if (mPendingObject && !mPendingObject->transformedPath().isEmpty())
        mPendingObject->drawInRect(QRectF(), context);
}

void RKFullScreenCreator::cleanUpDanglingObject()
{
    // Going through setPendingObject gets the area of the dropped highlight redrawn.
    setPendingObject(nullptr);
}

std::optional<QCursor> RKFullScreenCreator::cursor() const
{
    return captureCursor();
}

QRectF RKFullScreenCreator::activeCursorRectangle() const
{
    const QWidget *view = dataSource() ? dataSource()->getView() : nullptr;
    return view ? QRectF(view->visibleRegion().boundingRect()) : QRectF();
}
