#include "Engine/RKMouseFollower.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKObjectCreatorDataSource.h"

namespace {

std::shared_ptr<RKDrawableObject> firstObject(const RKObjectCreatorDataSource *source)
{
    const RKAnnotationList objects = source ? source->objectContainer() : RKAnnotationList();
    return objects.isEmpty() ? nullptr : objects.first();
}

} // namespace

void RKMouseFollower::mouseMoved(const RKEvent &event)
{
    RKBaseEventHandler::mouseMoved(event);
    if (const auto object = firstObject(dataSource())) {
        object->moveToLocation(mouseMovedPoint());
        applyBoundaryConstraintForObject(object);
    }
}

void RKRelaxedMouseFollower::mouseMoved(const RKEvent &event)
{
    const auto object = firstObject(dataSource());
    if (!object) {
        RKBaseEventHandler::mouseMoved(event);
        return;
    }
    const QRectF inner = object->transformedPath().bounds().adjusted(10, 10, -10, -10);
    // The zone is tested with the point in the view, where the object lies.
    if (inner.contains(locationInView(event))) {
        RKBaseEventHandler::mouseMoved(event);
        return;
    }
    const QPointF previous = mouseMovedPoint();
    RKBaseEventHandler::mouseMoved(event);
    if (previous.isNull())
        object->moveToLocation(mouseMovedPoint());
    else
        object->moveBy(mouseMovedPoint() - previous);
    applyBoundaryConstraintForObject(object);
}

std::shared_ptr<RKDrawableObject> RKAspectRatioHandler::target(bool *pending) const
{
    if (auto object = dataSource() ? dataSource()->pendingObject() : nullptr) {
        *pending = true;
        return object;
    }
    *pending = false;
    return firstObject(dataSource());
}

void RKAspectRatioHandler::mouseDown(const RKEvent &event)
{
    RKBaseEventHandler::mouseDown(event);
    bool pending = false;
    const auto object = target(&pending);
    mKnobType = object ? object->knobAtPoint(mouseDownPoint()) : 0;
}

void RKAspectRatioHandler::mouseDragged(const RKEvent &event)
{
    RKBaseEventHandler::mouseDragged(event);
    bool pending = false;
    const auto object = target(&pending);
    if (!object)
        return;
    const double w = object->size().width();
    const double h = object->size().height();
    const double sign = h < 0 ? -1.0 : 1.0;
    double fixed = h;
    if (dataSource()->apectRatio() == 1)
        fixed = sign * 0.75 * w;
    else if (dataSource()->apectRatio() == 0)
        fixed = sign * 0.5625 * w;
    const double d = (h - fixed) / 2.0;
    // The edge opposite the dragged knob stays where it is.
    double dy = 0;
    if (pending)
        dy = h > 0 ? d : -d;
    else
        dy = (mKnobType & 1) || (mKnobType & 4) ? d : -d;
    object->moveBy({0, dy});
    object->setSize({w, fixed});
}

void ravikRegisterRKMouseFollower()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKMouseFollower"),
                                              RKEngineClassRegistry::entryFactoryOf<RKMouseFollower>());
    RKEngineClassRegistry::registerEntryClass(
        QStringLiteral("RKRelaxedMouseFollower"),
        RKEngineClassRegistry::entryFactoryOf<RKRelaxedMouseFollower>());
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKAspectRatioHandler"),
                                              RKEngineClassRegistry::entryFactoryOf<RKAspectRatioHandler>());
}
