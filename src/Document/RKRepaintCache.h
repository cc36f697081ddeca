#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QTransform>
#include <functional>
#include <memory>

class RKBoundsIndex;
class RKDrawableObject;

namespace platform {
class GraphicsContext;
}

// What lies beneath and what lies above the annotation being edited, kept in device pixels while it is
// the only one that changes (a drag, a resize, typing), so that a repaint lays the picture beneath, draws
// the edited annotation and lays the picture above it, instead of drawing every annotation the dirty
// rectangle meets. The pictures cover the part of the canvas the painter's device shows with a margin, and
// are made again when the zoom, the list, the canvas or any other annotation changed, or when the dirty
// part leaves them. Only a painter that maps the canvas by a scale and a translation, and annotations that
// lay their paint over what lies beneath (no copying, no filtering of pictures) above the edited one, take
// this road; the caller draws the rest itself. What lies above is kept where its result does not depend on
// what lies beneath (opaque) or leaves it untouched; where it blends with it, it is drawn again each frame,
// so that every frame is, to the pixel, the one the whole walk paints.
class RKRepaintCache {
public:
    using List = QList<std::shared_ptr<RKDrawableObject>>;
    // Draws the annotation at a position over the area it shares with the rectangle, as the walk does.
    using DrawOne = std::function<void(qsizetype position, const QRectF &rect, platform::GraphicsContext &)>;

    // After the index's refresh with its changed positions: paints the canvas and the annotations over
    // rect (model coordinates, the context clipped to it and to the canvas) and answers true, or answers
    // false having painted nothing. The canvas rectangle and an extra key (anything else the pictures
    // depend on) must match between frames.
    bool paint(const List &annotations, const RKBoundsIndex &index, const QList<qsizetype> &changed,
               const QRectF &rect, const QRectF &canvas, platform::GraphicsContext &context,
               const DrawOne &drawOne);
    void clear();
    bool holdsPictures() const { return !mBeneath.isNull(); }

private:
    bool build(const List &annotations, const RKBoundsIndex &index, const QRect &area, const QRectF &canvas,
               platform::GraphicsContext &context, const DrawOne &drawOne);

    const RKDrawableObject *mEdited = nullptr;
    qsizetype mEditedPosition = -1;
    quint64 mListGeneration = 0;
    QRectF mCanvas;
    // Model to device when the pictures were made, and the device rectangle they cover then.
    QTransform mDeviceTransform;
    QRect mArea;
    // The edited annotation cannot take this road (what lies above it does not lay its paint plainly).
    bool mRefused = false;
    // The device of the last frame the pictures did not serve.
    bool mMissed = false;
    QTransform mMissTransform;
    QRect mMissNeeded;
    QImage mBeneath;
    // What lies above: where its result does not depend on what lies beneath, that result; elsewhere as
    // drawn over nothing.
    QImage mAbove;
};
