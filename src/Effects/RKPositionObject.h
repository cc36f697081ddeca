#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace platform {
class GraphicsContext;
}

// The handle of a filter's centre on the canvas: a small picture drawn at the centre at the same size on
// the screen at every zoom, which a press inside picks up.
class RKPositionObject {
public:
    RKPositionObject();

    QPointF location() const { return mLocation; }
    void setLocation(QPointF location) { mLocation = location; }
    void setZoomFactor(double zoom) { mZoomFactor = zoom > 0 ? zoom : 1.0; }
    // 4 (the body, which is dragged) on the picture, 0 elsewhere.
    int hitTest(QPointF point) const;
    // The picture's size in document units at the zoom: smaller as the view grows.
    QSizeF size() const;
    // The location moved so that the whole picture lies inside the canvas.
    QPointF restrictedToCanvas(QPointF location, const QRectF &canvas) const;
    void draw(platform::GraphicsContext &context) const;

private:
    QImage mImage;
    QPointF mLocation;
    double mZoomFactor = 1.0;
};
