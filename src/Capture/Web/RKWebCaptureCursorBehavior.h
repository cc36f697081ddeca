#pragma once

#include "Capture/RKCaptureEventBehavior.h"
#include "Engine/RKCursorController.h"

#include <memory>

class RKCommonWebSelectionHandler;

// The pointer's look over a capture session's overlay: the mode's tool cursor (a pick cursor for page
// elements, a cross-hair for marked areas), the resize and move looks over the selected area's knobs and
// inside, and the arrow again when the session ends.
class RKWebCaptureCursorBehavior : public RKCaptureEventBehavior, public RKCursorControllerOwner {
public:
    explicit RKWebCaptureCursorBehavior(RKCommonWebSelectionHandler *handler);
    ~RKWebCaptureCursorBehavior() override;

    QString className() const override { return QStringLiteral("RKWebCaptureCursorBehavior"); }

    void startBehavior();
    void mouseMoved(const RKEvent &event) override;
    void cleanup() override;

    RKCursorController *cursorManager() const override { return mCursorManager.get(); }
    // The tool cursor of a capture mode: none for a mode without one.
    static std::optional<QCursor> cursorForMode(int mode);

    // The cursor controller's owner.
    void getToolCursor() override;
    std::optional<QCursor> cursor() const override;
    QRectF activeCursorRectangle() const override;
    QWidget *getView() const override;
    RKAnnotationList getSelectedObjects() const override;

private:
    RKCommonWebSelectionHandler *mHandler;
    std::unique_ptr<RKCursorController> mCursorManager;
};
