#pragma once

#include "Engine/Layer/RKViewLayer.h"

#include <QList>
#include <QPointer>
#include <QSet>

class RKSelectionView;

// The overlay views of all screens as one drawing layer: whatever part the drawing code invalidates,
// every view redraws whole, since each view draws the same screen-space scene shifted to its screen.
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

    QList<QPointer<RKSelectionView>> mViewList;
    QSet<QObject *> mNeedingDisplay; // the views asked to redraw that have not painted yet
};
