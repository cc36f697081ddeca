#pragma once

#include "Capture/RKCaptureEventBehavior.h"

#include <memory>

class RKCoordinatePanel;

// Rides along with a selection handler or a layer engine: while a rectangle is drawn or resized, a
// small panel beside the pointer shows its width and height; moving an area shows nothing.
class RKCoordinatePanelBehavior : public RKCaptureEventBehavior {
public:
    explicit RKCoordinatePanelBehavior(RKObjectCreatorDataSource *dataSource);
    ~RKCoordinatePanelBehavior() override;

    QString className() const override { return QStringLiteral("RKCoordinatePanelBehavior"); }

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void mouseExited(const RKEvent &event) override;
    void cleanup() override;
    void drawInRect(const QRectF &, platform::GraphicsContext &) override {}

    // The panel's origin for a point on a display (screen space, y up): to the right of and below the
    // point, or to its left and above it when the point lies in a band as wide as the panel along the
    // display's right edge or as high as it along the bottom edge.
    static QPointF fitPanel(const RKCoordinatePanel &panel, QPointF point, const QRectF &display);

    RKCoordinatePanel *coordinatePanel() const { return mCoordinatePanel.get(); }
    bool isMouseDownInView() const { return mMouseDownInView; }

private:
    std::unique_ptr<RKCoordinatePanel> mCoordinatePanel;
    bool mMouseDownInView = false;
};
