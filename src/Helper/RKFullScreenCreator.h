#pragma once

#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Engine/RKBaseEventHandler.h"
#include "Engine/RKCreatorProtocol.h"

#include <QRectF>
#include <cstdint>
#include <memory>

class RKShapeObject;

// The tool of a full-screen recording with several displays: it keeps a pending object over the display
// under the pointer (the highlighted display) and adds it to its engine when the mouse comes up. Objects
// and events are in screen space (y up).
class RKFullScreenCreator : public RKBaseEventHandler, public RKCreatorProtocol {
public:
    explicit RKFullScreenCreator(RKObjectCreatorDataSource *dataSource);

    QString className() const override { return QStringLiteral("RKFullScreenCreator"); }

    // A display's area: its rectangle less one point on each side, with neither resize nor rotation knobs.
    static std::shared_ptr<RKShapeObject> fullscreenObjectForRect(const QRectF &rect,
                                                                  const QVariantMap &properties);

    void beginEventHandler() override;
    void createFullScreenObject(const QRectF &rect);
    std::shared_ptr<RKDrawableObject> pendingObject() const override { return mPendingObject; }
    void setPendingObject(std::shared_ptr<RKDrawableObject> object) override;
    uint32_t currentDisplayId() const { return mCureentDisplayId; }

    void mouseDown(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void mouseMoved(const RKEvent &event) override;
    void drawPendingObject(platform::GraphicsContext &context) override;
    void drawSelectedState(platform::GraphicsContext &) override {}
    void cleanUpDanglingObject() override;
    std::optional<QCursor> cursor() const override;
    QRectF activeCursorRectangle() const override;

    // Whether the point lies on one of the engine's objects (their outlines grown by a point).
    static bool pointLiesInAnyObject(const RKObjectCreatorDataSource *dataSource, QPointF point);
    // The capture cursor the recording tools show over a display not chosen yet.
    static QCursor captureCursor();

private:
    void followDisplayAt(QPointF screenPoint);

    std::shared_ptr<RKDrawableObject> mPendingObject;
    uint32_t mCureentDisplayId = 0;
    RKMultipleScreenCaptureUtility mMultiscreenUtility;
};
