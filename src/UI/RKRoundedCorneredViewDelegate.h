#pragma once

#include <QPointF>

// Told of presses, drags and releases inside a rounded view, at the location in the view's own (y-up)
// coordinates. Each hook does nothing by default.
class RKRoundedCorneredViewDelegate {
public:
    virtual ~RKRoundedCorneredViewDelegate() = default;
    virtual void mouseDownInsideView(QPointF location) { (void)location; }
    virtual void mouseDraggedInsideView(QPointF location) { (void)location; }
    virtual void mouseUpInsideView(QPointF location) { (void)location; }
};
