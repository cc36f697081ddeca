#pragma once

#include <QPointF>
#include <QRectF>

class RKScreenUtility {
public:
    // The bounds of the display under a point, both in screen space; the main display's for a point on
    // no display.
    static QRectF getDisplayRectInScreenCoordinatesForPoint(QPointF point);
};
