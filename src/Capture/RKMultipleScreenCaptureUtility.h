#pragma once

#include "Platform/Graphics/BezierPath.h"
#include "Platform/WindowServer/WindowServer.h"

#include <QImage>
#include <QMouseEvent>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <cstdint>
#include <memory>

// The display questions of the capture code and the conversions between its three spaces: display space
// (the window server's, y down from the main display's top-left corner), screen space (y up from the main
// display's bottom-left corner) and overlay space (screen space with its origin at the bottom-left corner
// of the union of all screens). Made wherever it is needed; it keeps no state but the window server.
class RKMultipleScreenCaptureUtility {
public:
    // Error codes of the display queries.
    static constexpr int32_t kDisplayErrorSuccess = 0;
    static constexpr int32_t kDisplayErrorFailure = 1000;

    RKMultipleScreenCaptureUtility(); // on the program's window server
    explicit RKMultipleScreenCaptureUtility(std::shared_ptr<platform::WindowServer> server);

    static uint32_t maximumAllowedDisplays() { return 8; }
    uint32_t onlineDisplayCount() const;
    uint32_t activeDisplayCount() const;
    // Each buffer has room for maximumAllowedDisplays() ids.
    int32_t getAttachedDisplays(uint32_t *displayIDs, uint32_t *displayCount) const;
    int32_t getDisplayAtPoint(QPointF point, uint32_t *displayIDs, uint32_t *displayCount) const;
    int32_t getDisplayAtRect(const QRectF &rect, uint32_t *displayIDs, uint32_t *displayCount) const;
    uint32_t getDisplayIDforDisplayAtIndex(uint32_t index) const;
    uint32_t getDisplayIDAtPoint(QPointF point) const;
    bool checkForMultipleDisplays() const;
    bool areMultipleScreensConnected() const;

    QRectF mainDisplayFrame() const;
    QRectF getDisplayBounds(uint32_t displayID) const;
    QRectF unionDisplayRect() const;
    static QRectF screentRect();
    QRectF unionRectInGlobalCoordinates() const;
    bool isEqualToScreen(const QRectF &rect) const;

    QTransform globalTransform() const;
    QTransform localTransform() const;
    QTransform translateTransform() const;
    static QTransform flipTransform();
    QTransform transformRect(const QRectF &rect) const;
    QTransform drawTransform(const QRectF &rect) const;
    platform::BezierPath transformPath(const platform::BezierPath &path) const;
    QRectF transformRectToView(const QRectF &rect) const;
    QRectF transformRectFromView(const QRectF &rect) const;
    std::unique_ptr<QMouseEvent> transformEvent(const QMouseEvent &event) const;
    std::unique_ptr<QMouseEvent> transformEventForMavericks(const QMouseEvent &event) const;
    // Where a window with this screen-space frame stands in the toolkit's desktop coordinates (the root
    // window's, in points).
    QRect widgetGeometryForScreenRect(const QRectF &screenRect) const;

    // The pointer's picture; rect receives the pointer location (screen space) and the picture's size in
    // points, hotSpot the hot spot inside the picture (points, from its top-left corner).
    static QImage getGlobalCursor(QRectF *rect, QPointF *hotSpot = nullptr);
    static QImage getGlobalCursorWithDefaultConnection(QRectF *rect);

    const std::shared_ptr<platform::WindowServer> &windowServer() const { return mServer; }

private:
    QList<platform::DisplayInfo> onlineDisplays(bool *readable) const;
    // The screens: one per display, a mirror counting once, with their frames in screen space.
    QList<QRectF> screenFrames() const;
    int32_t fillList(const QList<platform::DisplayInfo> &displays, bool readable, uint32_t *displayIDs,
                     uint32_t *displayCount) const;

    std::shared_ptr<platform::WindowServer> mServer;
};
