#pragma once

#include "Capture/RKCaptureEventBehavior.h"
#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Platform/Graphics/BezierPath.h"

#include <QPointF>
#include <QRectF>
#include <memory>

class RKCaptureWindowController;
class RKRecordingPanel;

// Rides along with the recording's area engine while the area is chosen: a white crosshair across every
// screen at the pointer until the first area exists, and the cursor panels beside the pointer (the tip
// with the pointer's coordinates before anything is drawn, the size while an area is drawn or resized),
// with the magnifier aimed at the pointer or at the knob it drags; M turns the magnifier on or off.
// Events and drawing are in screen space (y up), as the overlay hands them over.
class RKSelectionRecordingBehavior : public RKCaptureEventBehavior {
public:
    explicit RKSelectionRecordingBehavior(RKObjectCreatorDataSource *dataSource);
    ~RKSelectionRecordingBehavior() override;
    QString className() const override { return QStringLiteral("RKSelectionRecordingBehavior"); }

    // New cursor panels for the record type.
    void setRecordingType(int type);
    RKRecordingPanel *recordingPanel() const { return mRecordingPanel.get(); }
    void setCaptureWindowController(RKCaptureWindowController *controller)
    {
        mCaptureWindowController = controller;
    }
    RKCaptureWindowController *captureWindowController() const { return mCaptureWindowController; }

    void beginEventHandler() override;
    void resignEventHandler() override;
    void mouseDown(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void mouseMoved(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void keyDown(const RKEvent &event) override;
    void cleanUpDanglingObject() override;
    void drawInRect(const QRectF &rect, platform::GraphicsContext &context) override;

    // The crosshair's lines through a point across a frame.
    static platform::BezierPath horizontalPath(const QRectF &frame, QPointF point);
    static platform::BezierPath verticalPath(const QRectF &frame, QPointF point);
    // Whether a point may carry panels: anywhere until an area is begun, then only on its display.
    bool isValidPoint(QPointF point) const;
    QPointF currentMousePoint() const { return mCurrentMousePoint; }

    // The panels.
    void putupPanelAtLocation(QPointF point);
    void putupSizePanel(QPointF point, QSizeF size);
    void putupInfoAndCoordinatePanel(QPointF point);
    // The top-left corner of a panel beside the pointer, on the side where the display has room.
    QPointF modifiedLocation(QPointF point);
    void setShowsMagnifier(bool show);
    bool shouldShowMagnifier() const;
    // Where the magnifier was last aimed (screen space).
    QPointF magnifiedPoint() const { return mMagnifiedPoint; }

    static bool isMagnifierSupportEnabled();
    void enableMagnifierSupport();
    void disableMagnifierSupport();

private:
    // The crosshair shows only while nothing is drawn and the area creator waits for a press.
    bool isCreatingFirstArea() const;
    bool isResizing() const;
    void followPointer(QPointF point);
    QString tipText() const;
    void magnifyPoint(QPointF point);
    QPointF modifiedMagnifierPoint(QPointF point) const;
    void removePanels();

    RKMultipleScreenCaptureUtility mUtility;
    std::unique_ptr<RKRecordingPanel> mRecordingPanel;
    RKCaptureWindowController *mCaptureWindowController = nullptr; // not owned
    QRectF mDisplayRect;
    QPointF mCurrentMousePoint;
    QPointF mMagnifyingMousePoint;
    QPointF mMagnifiedPoint;
    bool mAnimationReq = false;
    int64_t mCachedResizeKnob = 0;
};
