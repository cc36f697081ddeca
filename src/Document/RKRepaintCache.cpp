#include "Document/RKRepaintCache.h"

#include "Document/RKBoundsIndex.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <cmath>

namespace {

// The pictures reach this far past the part of the device that is painted, on every side, so that the
// next steps of a drag still lie within them.
constexpr double kMarginShare = 0.5;
// At most this many pixels a picture; a larger device takes the ordinary road.
constexpr qint64 kMostPixels = 16 * 1024 * 1024;

bool isWhole(double value)
{
    return value == std::floor(value);
}

// The painter's logical to device mapping when it is a whole-pixel translation (no scale, as on a device
// of one pixel a unit); none otherwise.
std::optional<QPoint> deviceOffset(const QPainter &painter)
{
    const QTransform toDevice = painter.worldTransform().inverted() * painter.deviceTransform();
    if (toDevice.type() > QTransform::TxTranslate)
        return std::nullopt;
    const double dx = std::round(toDevice.dx());
    const double dy = std::round(toDevice.dy());
    if (std::abs(dx - toDevice.dx()) > 1e-9 || std::abs(dy - toDevice.dy()) > 1e-9)
        return std::nullopt;
    return QPoint(int(dx), int(dy));
}

// The same model to device mapping but for a translation by whole device pixels.
bool sameButShifted(const QTransform &made, const QTransform &now, QPoint &shift)
{
    if (made.m11() != now.m11() || made.m12() != now.m12() || made.m21() != now.m21() ||
        made.m22() != now.m22() || made.m13() != now.m13() || made.m23() != now.m23() ||
        made.m33() != now.m33())
        return false;
    const double dx = now.dx() - made.dx();
    const double dy = now.dy() - made.dy();
    if (!isWhole(dx) || !isWhole(dy) || std::abs(dx) > 1e7 || std::abs(dy) > 1e7)
        return false;
    shift = QPoint(int(dx), int(dy));
    return true;
}

// Lays a picture at a device position over what the painter holds, within its clip.
void layPicture(QPainter &painter, const QImage &picture, QPoint devicePosition, QPoint offset)
{
    painter.save();
    painter.setWorldTransform(
        QTransform::fromTranslate(devicePosition.x() - offset.x(), devicePosition.y() - offset.y()));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(QPoint(0, 0), picture);
    painter.restore();
}

} // namespace

void RKRepaintCache::clear()
{
    mEdited = nullptr;
    mEditedPosition = -1;
    mRefused = false;
    mMissed = false;
    mBeneath = QImage();
    mAbove = QImage();
}

bool RKRepaintCache::paint(const List &annotations, const RKBoundsIndex &index,
                           const QList<qsizetype> &changed, const QRectF &rect, const QRectF &canvas,
                           platform::GraphicsContext &context, const DrawOne &drawOne)
{
    // The edited annotation is the only one that changes from frame to frame; the pictures are made at
    // its second change in a row, so that a single change elsewhere costs nothing more.
    if (index.rebuilt() || changed.size() > 1 || index.listGeneration() != mListGeneration ||
        canvas != mCanvas) {
        clear();
        mListGeneration = index.listGeneration();
        mCanvas = canvas;
        if (changed.size() == 1 && !index.rebuilt()) {
            mEditedPosition = changed.first();
            mEdited = annotations[mEditedPosition].get();
        }
        return false;
    }
    if (changed.size() == 1 && changed.first() != mEditedPosition) {
        clear();
        mEditedPosition = changed.first();
        mEdited = annotations[mEditedPosition].get();
        return false;
    }
    if (mRefused || !mEdited || mEditedPosition <= 0 || mEditedPosition >= annotations.size() ||
        annotations[mEditedPosition].get() != mEdited || !mEdited->drawsOverWhatLiesBeneath())
        return false;
    QPainter *painter = context.painter();
    if (!painter || !painter->device() || !painter->isActive())
        return false;
    const std::optional<QPoint> offset = deviceOffset(*painter);
    const QTransform toDevice = painter->deviceTransform();
    if (!offset || toDevice.type() > QTransform::TxScale)
        return false;
    // The device pixels this frame paints: the dirty part of the canvas within the clip and the device.
    const QRectF shown = rect.intersected(canvas);
    if (shown.isEmpty())
        return true;
    // The pixels the painter reaches: those of the device its engine paints on (a widget's painter is
    // redirected to its window's backing store, or to the picture a rendering of it goes to).
    const QPaintDevice *target = painter->paintEngine() && painter->paintEngine()->paintDevice()
                                     ? painter->paintEngine()->paintDevice()
                                     : painter->device();
    const QRect device(0, 0, target->width(), target->height());
    QRect needed = toDevice.mapRect(shown).toAlignedRect().intersected(device);
    if (painter->hasClipping())
        needed = needed.intersected(toDevice.mapRect(painter->clipBoundingRect()).toAlignedRect());
    if (needed.isEmpty())
        return true;
    QPoint shift;
    const bool fits = !mBeneath.isNull() && sameButShifted(mDeviceTransform, toDevice, shift) &&
                      mArea.translated(shift).contains(needed);
    if (!fits) {
        // Made again only when two frames in a row miss them over the same part of the canvas: two
        // surfaces painted in turn (a window and a rendering of another part) would make them at every
        // frame.
        QPoint sinceMiss;
        const bool again = mMissed && sameButShifted(mMissTransform, toDevice, sinceMiss) &&
                           mMissNeeded.translated(sinceMiss).intersects(needed);
        mMissed = true;
        mMissTransform = toDevice;
        mMissNeeded = needed;
        if (!again)
            return false;
        const QRect canvasOnDevice = toDevice.mapRect(canvas).toAlignedRect();
        const int marginX = int(std::ceil(device.width() * kMarginShare));
        const int marginY = int(std::ceil(device.height() * kMarginShare));
        QRect area =
            needed.united(device.adjusted(-marginX, -marginY, marginX, marginY)).intersected(canvasOnDevice);
        if (qint64(area.width()) * area.height() > kMostPixels)
            area = needed.adjusted(-marginX, -marginY, marginX, marginY).intersected(canvasOnDevice);
        if (area.isEmpty() || qint64(area.width()) * area.height() > kMostPixels ||
            !build(annotations, index, area, canvas, context, drawOne)) {
            const qsizetype edited = mEditedPosition;
            const RKDrawableObject *object = mEdited;
            clear();
            mEditedPosition = edited;
            mEdited = object;
            // Not tried again while this annotation alone changes.
            mRefused = true;
            return false;
        }
        shift = QPoint();
    }
    const QPoint position = mArea.topLeft() + shift;
    layPicture(*painter, mBeneath, position, *offset);
    const QRectF editedArea = mEdited->cachedBounds().intersected(rect);
    if (!editedArea.isEmpty())
        drawOne(mEditedPosition, rect, context);
    if (!mAbove.isNull())
        layPicture(*painter, mAbove, position, *offset);
    return true;
}

bool RKRepaintCache::build(const List &annotations, const RKBoundsIndex &index, const QRect &area,
                           const QRectF &canvas, platform::GraphicsContext &context, const DrawOne &drawOne)
{
    QPainter *framePainter = context.painter();
    const QTransform toDevice = framePainter->deviceTransform();
    const QRectF modelArea = toDevice.inverted().mapRect(QRectF(area));
    const QList<qsizetype> meeting = index.objectsMeeting(modelArea);
    QList<qsizetype> beneath;
    QList<qsizetype> above;
    for (const qsizetype position : meeting) {
        if (position < mEditedPosition)
            beneath.append(position);
        else if (position > mEditedPosition) {
            if (!annotations[position]->drawsOverWhatLiesBeneath())
                return false;
            above.append(position);
        }
    }
    // Each picture is drawn as the frame would be, the model mapped to the device and then moved so that
    // the area's corner is the picture's.
    const QTransform model = context.currentTransform();
    const QTransform base = model.inverted() * framePainter->worldTransform();
    const QTransform toFrameDevice = framePainter->worldTransform().inverted() * toDevice;
    const QTransform toPicture = QTransform::fromTranslate(-area.left(), -area.top());
    const auto draw = [&](QImage &picture, const std::function<void(platform::GraphicsContext &)> &content,
                          Qt::GlobalColor ground = Qt::transparent) {
        picture = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(ground);
        QPainter painter(&picture);
        painter.setRenderHints(framePainter->renderHints());
        // The context sets its flip over what the painter holds: start from the flip undone.
        painter.setWorldTransform(QTransform::fromScale(1, -1) * base * toFrameDevice * toPicture);
        platform::GraphicsContext pictureContext(&painter, 0);
        pictureContext.concatTransform(model);
        pictureContext.saveGraphicsState();
        pictureContext.clipToRect(canvas);
        content(pictureContext);
        pictureContext.restoreGraphicsState();
    };
    draw(mBeneath, [&](platform::GraphicsContext &pictureContext) {
        annotations.first()->drawInRect(modelArea, pictureContext);
        for (const qsizetype position : beneath)
            drawOne(position, modelArea, pictureContext);
    });
    mAbove = QImage();
    if (!above.isEmpty()) {
        // Drawn over nothing and over white: where the colours agree (each channel is blended on its
        // own, and black adds nothing), the result is the same whatever lies beneath: an opaque
        // annotation covers it, and it is kept opaque. Elsewhere it is laid over what lies beneath as it
        // was drawn over nothing, which rounds a blend of two smoothed or see-through edges by a level
        // at most where the walk blends them one after the other.
        const auto drawAbove = [&](platform::GraphicsContext &pictureContext) {
            for (const qsizetype position : above)
                drawOne(position, modelArea, pictureContext);
        };
        QImage overWhite;
        draw(mAbove, drawAbove);
        draw(overWhite, drawAbove, Qt::white);
        for (int y = 0; y < area.height(); ++y) {
            const auto *white = reinterpret_cast<const QRgb *>(overWhite.constScanLine(y));
            auto *kept = reinterpret_cast<QRgb *>(mAbove.scanLine(y));
            for (int x = 0; x < area.width(); ++x)
                if ((white[x] & 0x00ffffffu) == (kept[x] & 0x00ffffffu))
                    kept[x] |= 0xff000000u;
        }
    }
    mDeviceTransform = toDevice;
    mArea = area;
    mMissed = false;
    return true;
}
