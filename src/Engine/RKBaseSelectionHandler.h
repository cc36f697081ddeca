#pragma once

#include "Engine/RKBaseEventHandler.h"

#include <QMap>

class RKDummyHandler;

// The selection handler of the layer engines and the capture tools: move, resize, rotate and a no-op on
// the objects its data source holds. A press that hits nothing pops it and goes to the handler below
// (typically a creator that starts a new object). The gesture handlers' classes can be replaced by name.
class RKBaseSelectionHandler : public RKBaseEventHandler {
public:
    explicit RKBaseSelectionHandler(RKObjectCreatorDataSource *dataSource);
    ~RKBaseSelectionHandler() override;
    QString className() const override { return QStringLiteral("RKBaseSelectionHandler"); }

    void setEventManager(RKEventManager *manager) override;
    RKEventManager *getEventManager() const override;
    // "4003" the resizer, "4005" the rotator, "4004" the dragger: class names of the registry.
    void loadSelectionEventHandlers(const QMap<QString, QString> &classes);
    void setIsMultipleAreaSelectable(bool selectable) override { mMultipleAreaSelection = selectable; }

    void mouseDown(const RKEvent &event) override;
    void mouseUp(const RKEvent &) override {}
    void mouseDragged(const RKEvent &) override {}
    void mouseMoved(const RKEvent &event) override;
    void keyDown(const RKEvent &event) override;
    void keyUp(const RKEvent &) override {}
    void flagsChanged(const RKEvent &event) override;
    void beginEventHandler() override;

    // Answers whether the handler was pushed.
    bool selectHandler(const std::shared_ptr<RKEventHandler> &handler,
                       const std::shared_ptr<RKDrawableObject> &object, const RKEvent &event);
    bool isPointInObject(QPointF point) const;

private:
    void passEventManagerOn();

    std::shared_ptr<RKEventHandler> mResizer;
    std::shared_ptr<RKEventHandler> mDragger;
    std::shared_ptr<RKEventHandler> mRotator;
    std::shared_ptr<RKDummyHandler> mDummyHandler;
    RKEventManager *mEventManager = nullptr;
    bool mMultipleAreaSelection = false;
    QPointF mLastMousePoint;
};
