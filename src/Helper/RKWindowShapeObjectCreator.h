#pragma once

#include "Engine/DrawableObjects/RKBaseCreator.h"
#include "Helper/RKWindowTargetFinder.h"

#include <QList>
#include <QRectF>
#include <cstdint>

class RKCaptureObjectDataSource;
class RKCaptureShapeObject;

// Keys of a chosen window's info, read when the window is grabbed.
inline const QString kWindowIDKey = QStringLiteral("windowID");
inline const QString kListOption = QStringLiteral("ListOption");
inline const QString kImageOption = QStringLiteral("ImageOption");
inline const QString kWindowTitle = QStringLiteral("WindowTitle");
inline const QString kAppName = QStringLiteral("ApplicationName");

// Picks whole windows for capture: while the pointer moves it lays one pending capture shape over the
// window that shows a pixel under the pointer (or the display, when none does), tagged with the window's
// number, title and application; a click hands it to the capture tool, and the next move starts afresh.
class RKWindowShapeObjectCreator : public RKBaseCreator {
public:
    explicit RKWindowShapeObjectCreator(RKCaptureObjectDataSource *dataSource);
    ~RKWindowShapeObjectCreator() override;

    QString className() const override { return QStringLiteral("RKWindowShapeObjectCreator"); }

    QList<uint32_t> excludedWindowIds() const { return mFinder.excludedWindowIds(); }
    void setExcludedWindowIds(const QList<uint32_t> &ids) { mFinder.setExcludedWindowIds(ids); }
    void addExcludedWindowId(uint32_t windowID);

    void enterCreator();
    void exitCreator();
    void mouseMoved(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void keyDown(const RKEvent &event) override;
    // Finds the target at a point in display space and lays the pending object over it.
    void detectAndHighlightWindowAtPoint(QPointF point);
    QList<platform::WindowInfo> windowsBelowWindowWithID(uint32_t windowID, QPointF point) const;

    // The style of the highlight: the tool's, with a grey outline.
    QVariantMap propertiesDict() const;
    void drawPendingObject(platform::GraphicsContext &context) override;
    void drawSelectedState(platform::GraphicsContext &context) override;
    bool needsSpaceDrag() override { return false; }

private:
    std::shared_ptr<RKCaptureShapeObject> pendingShape() const;

    RKCaptureObjectDataSource *mCaptureDataSource = nullptr; // not owned
    RKWindowTargetFinder mFinder;
    uint32_t mSingleWindowListOption = 8;
    uint32_t mImageOptions = 0;
    QRectF mDrawingRect;
};
