#pragma once

#include "Engine/Layer/RKViewLayer.h"

#include <QList>
#include <QPointer>
#include <QSet>

class RKSelectionView;

// The overlay views of all screens as one drawing layer. The drawing code invalidates in screen space;
// each view redraws the part of that rectangle that lies on its screen, so the crosshair following the
// pointer repaints two thin strips rather than every screen whole.
class RKCaptureViewLayer : public RKViewLayer {
public:
    explicit RKCaptureViewLayer(const QList<RKSelectionView *> &viewList);

    void invalidateRect(const QRectF &rect) override;
    bool isDirty() const override;
    QRectF dirtyRect() const override { return {}; }
    void validate() override;
    // The union of the views' frames.
    QRectF bounds() const override;

    QList<RKSelectionView *> viewList() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void markAll();
    void mark(RKSelectionView *view, const QRect &widgetRect);

    QList<QPointer<RKSelectionView>> mViewList;
    QSet<QObject *> mNeedingDisplay; // the views asked to redraw that have not painted yet
};
