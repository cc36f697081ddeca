#pragma once

#include "Capture/RKCaptureEventBehavior.h"
#include "Capture/RKMultipleScreenCaptureUtility.h"

#include <QPointF>
#include <memory>

class RKRecordingPanel;

// Rides along with the full-screen display chooser: over a display not chosen yet the pointer shows the
// capture cursor with a tip beside it; over the chosen one the normal cursor and no tip. Events are in
// screen space (y up).
class RKRecordPanelBehavior : public RKCaptureEventBehavior {
public:
    // Which side of the pointer the tip last had to leave: none, horizontal, vertical.
    static constexpr int kIntersectionNone = 8;
    static constexpr int kIntersectionHorizontal = 2;
    static constexpr int kIntersectionVertical = 4;

    explicit RKRecordPanelBehavior(RKObjectCreatorDataSource *dataSource);
    ~RKRecordPanelBehavior() override;

    QString className() const override { return QStringLiteral("RKRecordPanelBehavior"); }

    void setRecordingType(int recordingType);
    RKRecordingPanel *recordingPanel() const { return mRecordingPanel.get(); }
    int intersectionArea() const { return mIntersectionArea; }

    void beginEventHandler() override;
    void resignEventHandler() override { removeInfoPanel(); }
    void removeInfoPanel();
    void mouseDown(const RKEvent &) override {}
    void mouseUp(const RKEvent &event) override;
    void mouseMoved(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void drawInRect(const QRectF &, platform::GraphicsContext &) override {}
    void cleanUpDanglingObject() override;

    void updateCursorAtPoint(QPointF point);
    // The tip's top-left corner beside the pointer: below and to the right of it, to its left near the
    // display's right edge, above it near the bottom edge.
    void putUpInfoPanelAtPoint(QPointF point);

private:
    std::unique_ptr<RKRecordingPanel> mRecordingPanel;
    RKMultipleScreenCaptureUtility mUtility;
    int mIntersectionArea = kIntersectionNone;
};
