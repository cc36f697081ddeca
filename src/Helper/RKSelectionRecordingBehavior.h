#pragma once

#include "Capture/RKCaptureEventBehavior.h"
#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Platform/Graphics/BezierPath.h"

#include <QPointF>
#include <QRectF>

class RKCaptureWindowController;

// Rides along with the recording's area engine while the area is chosen: a white crosshair across every
// screen at the pointer until the first area exists, and the M key that turns the magnifier on or off.
// Events and drawing are in screen space (y up), as the overlay hands them over.
class RKSelectionRecordingBehavior : public RKCaptureEventBehavior {
public:
    explicit RKSelectionRecordingBehavior(RKObjectCreatorDataSource *dataSource);
    QString className() const override { return QStringLiteral("RKSelectionRecordingBehavior"); }

    void setRecordingType(int type) { mRecordingType = type; }
    int recordingType() const { return mRecordingType; }
    void setCaptureWindowController(RKCaptureWindowController *controller)
    {
        mCaptureWindowController = controller;
    }
    RKCaptureWindowController *captureWindowController() const { return mCaptureWindowController; }

    void beginEventHandler() override;
    void mouseDown(const RKEvent &event) override;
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
    QRectF displayRect() const { return mDisplayRect; }

    static bool isMagnifierSupportEnabled();
    void enableMagnifierSupport();
    void disableMagnifierSupport();

private:
    // The crosshair shows only while nothing is drawn and the area creator waits for a press.
    bool isCreatingFirstArea() const;
    void followPointer(QPointF point);

    RKMultipleScreenCaptureUtility mUtility;
    RKCaptureWindowController *mCaptureWindowController = nullptr; // not owned
    QRectF mDisplayRect;
    QPointF mCurrentMousePoint;
    QPointF mMagnifyingMousePoint;
    int mRecordingType = 9;
};
