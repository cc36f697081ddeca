#pragma once

#include "Engine/RKEventHandler.h"

#include <QPointF>
#include <QVariantMap>
#include <cstdint>

class RKObjectCreatorDataSource;
class RKPropertiesHandler;

// The base of nearly every handler and creator: the mouse points of the gesture (x rounded down, y
// rounded up, in the data source's view coordinates), Escape, the smart-guide steps and the stack link.
class RKBaseEventHandler : public RKEventHandler {
public:
    explicit RKBaseEventHandler(RKObjectCreatorDataSource *dataSource);
    ~RKBaseEventHandler() override;

    QString className() const override { return QStringLiteral("RKBaseEventHandler"); }

    RKObjectCreatorDataSource *dataSource() const { return mDataSource; }
    void setDataSource(RKObjectCreatorDataSource *dataSource) { mDataSource = dataSource; }
    RKPropertiesHandler *propertiesHandler() const { return mPropertiesHandler; }
    virtual void setPropertiesHandler(RKPropertiesHandler *handler) { mPropertiesHandler = handler; }

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void mouseMoved(const RKEvent &event) override;
    // Escape takes back what the gesture in progress changed.
    void keyDown(const RKEvent &event) override;

    void cleanUpDanglingObject() override;

    void executeActionWithInfo(const QVariantMap &info) override { mActionInfo = info; }
    bool respondsToUpdateAction() const override { return true; }
    void updateActionWithInfo(const QVariantMap &info) override { mActionInfo = info; }
    QVariantMap actionInfo() const { return mActionInfo; }

    std::shared_ptr<RKEventHandler> nextEventHandler() const override { return mNextEventHandler; }
    void setNextEventHandler(std::shared_ptr<RKEventHandler> handler) override
    {
        mNextEventHandler = std::move(handler);
    }
    void setEventManager(RKEventManager *manager) override { mEventManager = manager; }
    // The stack set for this handler, else its data source's.
    RKEventManager *getEventManager() const override;

    void changeObjects(const RKAnnotationList &objects, bool selectionState);

    QPointF mouseDownPoint() const { return mMouseDownPoint; }
    QPointF mouseDragPoint() const { return mMouseDragPoint; }
    QPointF dragOffset() const { return mDragOffset; }
    QPointF mouseDowntoDragOffset() const { return mMouseDowntoDragOffset; }
    QPointF mouseUpPoint() const { return mMouseUpPoint; }
    QPointF mouseMovedPoint() const { return mMouseMovedPoint; }
    void setMouseDownPoint(QPointF point);
    void setMouseDragPoint(QPointF point);
    // The drag point, with the guide hold cleared.
    void updateMouseDragPoint(QPointF point);
    void moveMousedownBy(QPointF offset);

    void setGuidelineDelayRequired(bool required) { mIsLineCreated = required; }
    bool isGuidelineDelayRequired() const { return mIsLineCreated; }
    void setTickCount(int32_t count) { mTickCount = count; }
    int32_t tickCount() const { return mTickCount; }
    void resetGuidelinesAndRefreshBounds();
    void createGuidelinesForSelectedObjects(const RKAnnotationList &selectedObjects, int handlerType);

    // Keeps the annotation inside the data source's boundary; without a boundary it stays where it is.
    void applyBoundaryConstraintForObject(const std::shared_ptr<RKDrawableObject> &annotation);

    // The event's location in the view, x rounded down and y rounded up.
    QPointF locationInView(const RKEvent &event) const;
    static QPointF roundedPoint(QPointF point);
    // The step an arrow key moves the selection by: 10 with Shift, else 1; up is towards positive y unless
    // the view is flipped. False for any other key.
    static bool arrowKeyOffset(const RKEvent &event, bool flipped, QPointF &offset);

    // Pops this handler from the stack it lies on, when it is that stack's top.
    bool popFromOwningStack();

    // The hold after a guide line appeared: whether this drag step is applied. A held step is applied
    // early when the last applied step was larger than the threshold in either direction.
    bool guidelineHoldAllowsStep(double threshold);

private:
    bool guidesWanted() const;

    RKObjectCreatorDataSource *mDataSource = nullptr;
    RKPropertiesHandler *mPropertiesHandler = nullptr;
    QPointF mMouseDownPoint;
    QPointF mMouseDragPoint;
    QPointF mDragOffset;
    QPointF mMouseDowntoDragOffset;
    QPointF mMouseUpPoint;
    QPointF mMouseMovedPoint;
    bool mIsLineCreated = false;
    int32_t mTickCount = 0;
    std::shared_ptr<RKEventHandler> mNextEventHandler;
    QVariantMap mActionInfo;
    RKEventManager *mEventManager = nullptr;
};
