/*
 * Turns pointer moves into a highlight over the window beneath and a click into a capture object.
 * A move makes the pending shape if there is none, converts the point to display space and asks
 * the finder for a target, whose frame then places the shape. A click restyles that shape and
 * gives it to the data source. The pending object is the shared state: it is dropped after a
 * click, on Escape or when the data source refuses the window, and the next move builds another.
 */
#include "Helper/RKWindowShapeObjectCreator.h"

#include "Capture/RKCaptureShapeObject.h"
#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Engine/Layer/RKBaseLayer.h"
#include "Engine/RKEvent.h"
#include "Global Declarations/RKPropertiesHandler.h"
#include "Helper/RKCaptureObjectDataSource.h"

RKWindowShapeObjectCreator::RKWindowShapeObjectCreator(RKCaptureObjectDataSource *dataSource)
    : RKBaseCreator(dataSource), mCaptureDataSource(dataSource)
{
}

RKWindowShapeObjectCreator::~RKWindowShapeObjectCreator() = default;

void RKWindowShapeObjectCreator::addExcludedWindowId(uint32_t windowID)
{
    // The finder takes its list only as a whole, so it is copied, extended and set again. A
    // repeated number does no harm, as the list is only searched for membership.
    QList<uint32_t> ids = mFinder.excludedWindowIds();
    ids.append(windowID);
    mFinder.setExcludedWindowIds(ids);
}

std::shared_ptr<RKCaptureShapeObject> RKWindowShapeObjectCreator::pendingShape() const
{
    return std::dynamic_pointer_cast<RKCaptureShapeObject>(pendingObject());
}

QVariantMap RKWindowShapeObjectCreator::propertiesDict() const
{
    // Works on a copy: insert() replaces the tool's own stroke values for the highlight only, and
    // mouseUp() puts them back on the shape.
    QVariantMap properties = propertiesHandler() ? propertiesHandler()->propertiesDict() : QVariantMap();
    properties.insert(kStrokeKey, 1);
    properties.insert(kStrokeWidthKey, 2.0f);
    properties.insert(kStrokeStyleKey, 1);
    properties.insert(kStrokeColorKey, QVariant::fromValue(platform::Color::colorWithDeviceRed(
                                           180.0 / 255.0, 180.0 / 255.0, 180.0 / 255.0, 1.0)));
    return properties;
}

void RKWindowShapeObjectCreator::enterCreator()
{
    // The shape starts without layers and as a unit rectangle. mouseUp() supplies the layers and
    // takes a size still at 1 by 1 to mean that no move has placed it.
    auto shape = std::make_shared<RKCaptureShapeObject>(nullptr, nullptr);
    shape->appendOutline(platform::BezierPath::bezierPathWithRect(RKDrawableObject::unitRectAtOrigin()));
    shape->initializeShapeWithRect(RKDrawableObject::unitRectAtOrigin());
    shape->setDrawKnobOutside(false);
    shape->setIsWindowObject(true);
    shape->setProperties(propertiesDict());
    shape->setZoomFactor(zoomFactor());
    shape->setResizableWithKnobs(0);
    shape->setRotatebleWithKnobs(0);
    setPendingObject(shape);
}

void RKWindowShapeObjectCreator::exitCreator()
{
    if (pendingObject())
        removePendingObject();
}

void RKWindowShapeObjectCreator::mouseMoved(const RKEvent &event)
{
    if (!pendingObject())
        enterCreator();
    const QPointF viewPoint = dataSource() ? dataSource()->convertPointFromWindow(event.locationInWindow())
                                           : event.locationInWindow();
    detectAndHighlightWindowAtPoint(RKMultipleScreenCaptureUtility::flipTransform().map(viewPoint));
}

QList<platform::WindowInfo> RKWindowShapeObjectCreator::windowsBelowWindowWithID(uint32_t windowID,
                                                                                 QPointF point) const
{
    return mFinder.windowsBelowWindowWithID(windowID, point);
}

void RKWindowShapeObjectCreator::detectAndHighlightWindowAtPoint(QPointF point)
{
    const auto shape = pendingShape();
    if (!shape)
        return;
    const RKWindowTarget target = mFinder.targetAtPoint(point);
    // Keeps the target's full frame in display space; the menu bar is taken off the local height
    // only.
    mDrawingRect = target.frame;

    // The frame's top-left corner (display space) becomes the top edge's middle in screen space.
    const QTransform flip = RKMultipleScreenCaptureUtility::flipTransform();
    QPointF origin = flip.map(mDrawingRect.topLeft());
    double width = mDrawingRect.width();
    double height = mDrawingRect.height();
    origin.rx() += width * 0.5;

    QVariantMap info;
    info.insert(kImageOption, mImageOptions);
    info.insert(kListOption, target.isWindow ? mSingleWindowListOption : target.listOption);
    if (RKWindowTargetFinder::isDesktopPictureWindow(target.title, target.owner, target.layer)) {
        // The desktop's highlight leaves out the menu bar along the top.
        height -= RKWindowTargetFinder::kMenuBarHeight;
        // Lowering the top by as much as the height shrank keeps the bottom edge where it was.
        origin.ry() -= RKWindowTargetFinder::kMenuBarHeight;
    }
    info.insert(kWindowIDKey, target.windowID);
    // Set before canCreateObject() is asked, so the shape it gets already carries the window's
    // number. Title and application are added only once it accepts.
    shape->setInfo(info);
    // Moves from the top edge to the centre; y grows upwards here. With the flipped corner at
    // (100, 1030) and a frame of 800 by 600, origin ends at (100 + 400, 1030 - 300) = (500, 730).
    origin.ry() += height * -0.5;

    // The old and the new frame are repainted with the border drawn across their edges.
    shape->updateRect(shape->bounds());
    shape->moveToLocation(origin);
    shape->setSize(QSizeF(width, height));

    if (!mCaptureDataSource || mCaptureDataSource->canCreateObject(shape)) {
        if (mCaptureDataSource) {
            if (const auto layer = mCaptureDataSource->viewLayer())
                layer->invalidateRect(shape->bounds());
        }
        info.insert(kWindowTitle, target.title);
        info.insert(kAppName, target.owner);
        shape->setInfo(info);
    } else {
        // A window already chosen is not offered again; the next move makes a fresh object.
        setPendingObject(nullptr);
    }
}

void RKWindowShapeObjectCreator::mouseUp(const RKEvent &event)
{
    RKBaseCreator::mouseUp(event);
    const auto shape = pendingShape();
    if (!shape)
        return;
    if (!shape->layer())
        shape->setLayer(layerForKey(kAnnotationLayer), layerForKey(kSelectionLayer));
    enableUndo();
    if (shape->transformedPath().bounds().size() == QSizeF(1, 1)) {
        // Nothing was placed since the object was made.
        shape->updateDirtyRect();
        return;
    }
    shape->setProperties(propertiesHandler() ? propertiesHandler()->propertiesDict() : QVariantMap());
    if (dataSource())
        dataSource()->addObject(shape);
    // Lets go of the shape just handed over; otherwise the next move would shift it to another
    // window.
    setPendingObject(nullptr);
}

void RKWindowShapeObjectCreator::keyDown(const RKEvent &event)
{
    // The highlight goes before the base class sees the key. The creator stays usable, as the next
    // move calls enterCreator() again.
    if (event.keyCode() == kEscapeKeyCode)
        exitCreator();
    RKBaseCreator::keyDown(event);
}

void RKWindowShapeObjectCreator::drawPendingObject(platform::GraphicsContext &context)
{
    if (const auto object = pendingObject())
        object->drawInRect(QRectF(0, 0, 0, 0), context);
}

void RKWindowShapeObjectCreator::drawSelectedState(platform::GraphicsContext &context)
{
    if (const auto object = pendingObject())
        object->drawSelectedState(context);
}
