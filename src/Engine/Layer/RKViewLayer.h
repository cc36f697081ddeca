#pragma once

#include "Engine/Layer/RKBaseLayer.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// A layer over a view: invalidating a rectangle schedules that part of the view for repainting. The
// rectangle is in the view's own coordinates, y up from its bottom edge, unless the layer relays it: a
// view that shows a document through its zoom and offset is told the document's rectangle and maps it
// itself. The view paints itself in its paint event, so focus locking draws nothing here.
class RKViewLayer : public QObject, public RKBaseLayer {
public:
    explicit RKViewLayer(QWidget *view);
    ~RKViewLayer() override;

    QWidget *view() const { return mView; }
    using Relay = std::function<void(const QRectF &rect)>;
    // From now on each invalidated rectangle goes to the relay instead of being flipped here.
    void setRelay(Relay relay) { mRelay = std::move(relay); }

    void invalidateRect(const QRectF &rect) override;
    // True from an invalidation until the view has painted or the layer was validated.
    bool isDirty() const override;
    // A view layer keeps no area of its own: always the zero rectangle.
    QRectF dirtyRect() const override { return {}; }
    void validate() override;
    // The view's bounds; the zero rectangle without a view.
    QRectF bounds() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> mView;
    Relay mRelay;
    bool mNeedsDisplay = false;
};
