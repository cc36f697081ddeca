#pragma once

#include "Engine/RKBaseEventHandler.h"

#include <QHash>

class RKDeselectHandler;
class RKDragger;
class RKEditor;
class IRKEngine;
class RKResizer;
class RKRotator;
class RKRubberbandSelector;

// The best candidate of a hit walk: the annotation, the handler that is to take the press and the
// part code of the hit.
struct RKSelectionInfo {
    std::shared_ptr<RKDrawableObject> sAnnotation;
    std::shared_ptr<RKEventHandler> sEventHandler;
    int32_t sPartCode = 0;
};

// The Select tool: on each press it hit-tests the annotations front to back, updates the selection by
// the modifier keys and hands the press to the gesture handler it pushes (move, resize, rotate, point
// editing, Command-deselect) or to the rubber band. It also nudges with the arrow keys, deletes, and keeps
// the cursor and knob kind in step with the pointer and the modifiers.
class RKSelectionHandler : public RKBaseEventHandler {
public:
    explicit RKSelectionHandler(RKObjectCreatorDataSource *dataSource);
    ~RKSelectionHandler() override;
    QString className() const override { return QStringLiteral("RKSelectionHandler"); }

    void mouseDown(const RKEvent &event) override;
    void mouseUp(const RKEvent &) override {}
    void mouseDragged(const RKEvent &) override {}
    void mouseMoved(const RKEvent &event) override;
    void keyDown(const RKEvent &event) override;
    void keyUp(const RKEvent &event) override;
    void flagsChanged(const RKEvent &event) override;
    void beginEventHandler() override;
    void cleanUpDanglingObject() override;
    QRectF activeCursorRectangle() const override;
    void executeActionWithInfo(const QVariantMap &) override {}
    bool respondsToUpdateAction() const override { return false; }

    // Outside this rectangle the annotation's hit test answers nothing: the walk skips it there.
    static QRectF hitWalkReach(const RKDrawableObject &annotation);
    // The hit walk for a point; the candidate has no handler when nothing was hit.
    RKSelectionInfo hitTest(QPointF point, const RKEvent &event);
    void selectHandler(const std::shared_ptr<RKEventHandler> &handler,
                       const std::shared_ptr<RKDrawableObject> &annotation, const RKEvent &event);
    void selectAnnotation(const std::shared_ptr<RKDrawableObject> &annotation, const RKEvent &event);

    std::shared_ptr<RKDragger> dragger() const { return mDragger; }
    std::shared_ptr<RKRubberbandSelector> rubberbandSelector() const { return mRubberbandSelector; }

private:
    std::shared_ptr<RKEventHandler> kindHandler(const RKDrawableObject &annotation, int32_t hitPart);
    IRKEngine *engine() const;
    void pushAndForward(const std::shared_ptr<RKEventHandler> &handler, const RKEvent &event);
    void clearGuides();

    std::shared_ptr<RKResizer> mResizer;
    std::shared_ptr<RKDragger> mDragger;
    std::shared_ptr<RKEditor> mEditor;
    std::shared_ptr<RKRotator> mRotator;
    std::shared_ptr<RKDeselectHandler> mDeselectHandler;
    std::shared_ptr<RKRubberbandSelector> mRubberbandSelector;
    // The handlers kinds name for parts they handle themselves, by class name.
    QHash<QString, std::shared_ptr<RKEventHandler>> mKindHandlers;
    QPointF mLastMousePoint;
};
