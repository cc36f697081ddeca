#pragma once

#include "Engine/RKGuideLines.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/Editor/RKGuidelines.h"

#include <QList>
#include <QRectF>
#include <QVariantMap>

class RKDrawableObject;

// Computes, snaps and keeps the smart guide lines while the selection is moved, resized, rotated or
// drawn: where it lines up with another annotation (centres and edges) or, while moving, with the centre
// of the canvas. One per process; the editor installs it as the handlers' guide lines.
class RKGuideLinesManager : public RKGuideLines {
public:
    static RKGuideLinesManager *sharedInstance();
    ~RKGuideLinesManager() override;
    RKGuideLinesManager(const RKGuideLinesManager &) = delete;
    RKGuideLinesManager &operator=(const RKGuideLinesManager &) = delete;

    bool createGuidelinesForType(int type, const RKAnnotationList &objects,
                                 const RKAnnotationList &selectedObjects) override;
    void drawGuidelines(platform::GraphicsContext &context) const override;
    void cleanAllLines() override;
    QRectF refreshBounds() const override { return mRefreshBounds; }
    void resetRefreshBounds() override { mRefreshBounds = QRectF(); }
    void isFirstResizeDrag(bool first) override { mIsFirstResizeDrag = first; }

    QList<RKGuidelines> guidelinesArray() const { return mRulerLines; }
    double zoomFactor() const { return mZoomFactor; }
    void setZoomFactor(double zoomFactor) { mZoomFactor = zoomFactor; }

    // Holds when 0 <= a - b < 1.
    static bool checkValueCoincides(double a, double b);
    QRectF selectedObjectPathBounds() const;
    void moveObjectToPoint(QPointF offset);
    QRectF snapObjectToPoint(QPointF offset, const QRectF &rect);
    void ignoreLine(int lineType, const std::shared_ptr<RKDrawableObject> &object);
    bool isLineIgnored(int lineType, const std::shared_ptr<RKDrawableObject> &object) const;

private:
    RKGuideLinesManager();
    void zoomDidChange(const platform::Notification &notification);
    bool guidelinesForObjectRect(const QRectF &selection, const QRectF &canvas);
    bool guidelinesIntersectingObject(const std::shared_ptr<RKDrawableObject> &object, QRectF &reference);
    void addGuidelineForType(int lineType, const QRectF &other, const QRectF &reference);
    void updateBounds(const QRectF &a, const QRectF &b, int lineType);

    QList<RKGuidelines> mRulerLines;
    QRectF mRefreshBounds;
    bool mIsFirstResizeDrag = false;
    int mIsCanvasGuidelineDrawn = 0;
    double mZoomFactor = 1.0;
    RKAnnotationList mSelectedObjects;
    int mEventHandlerType = 0;
    // Lines left out for the rest of a resize: the type as a decimal string to the other object.
    QList<QPair<QString, std::weak_ptr<RKDrawableObject>>> mIgnoredLinesArray;
    platform::ObserverToken mZoomObserver = platform::ObserverToken::None;
};
