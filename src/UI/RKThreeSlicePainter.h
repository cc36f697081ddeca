#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

// A horizontal bar from a left cap, a middle stretched across and a right cap, each drawn whole; a missing
// image draws nothing for its piece (and takes no width).
class RKThreeSlicePainter {
public:
    enum class Heights {
        Stretch, // every piece fills the frame's height
        Natural, // every piece keeps its own height, standing on the frame's bottom edge
    };

    static void draw(QPainter &painter, const QRectF &frame, const QImage &left, const QImage &middle,
                     const QImage &right, Heights heights);
};
