// The eraser of the image object: strokes kept as paths and drawn white into a grey mask of one pixel a
// document unit; where the mask is white the edited picture is transparent.
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/DrawableObjects/RKMaskLayer.h"
#include "Engine/Layer/RKOffscreenLayer.h"
#include "Engine/Tools/GeometryFunctions.h"
#include "Platform/Graphics/GraphicsContext.h"

namespace {

// A click alone is a stroke of no length: its round caps make a dot, which the stroker leaves out.
void drawEraserStroke(platform::GraphicsContext &context, const platform::BezierPath &stroke)
{
    const QRectF extent = stroke.controlPointBounds();
    if (extent.width() > 0.0 || extent.height() > 0.0) {
        context.strokePath(stroke);
        return;
    }
    const double radius = stroke.lineWidth() / 2.0;
    const QPointF centre = extent.topLeft();
    context.setFillColor(context.strokeColor());
    context.fillPath(platform::BezierPath::bezierPathWithOvalInRect(
        QRectF(centre.x() - radius, centre.y() - radius, 2.0 * radius, 2.0 * radius)));
}

} // namespace

void RKImageObject::startEraserAtPoint(QPointF point, uint32_t size)
{
    platform::BezierPath stroke;
    stroke.setLineWidth(double(size));
    stroke.moveToPoint(point);
    stroke.lineToPoint(point);
    stroke.setLineCapStyle(platform::LineCapStyle::Round);
    stroke.setLineJoinStyle(platform::LineJoinStyle::Round);
    mCurrentEraser = stroke;
    updateEraserSegmentFromPoint(point, point);
    mEraserPrevPoint = point;
}

void RKImageObject::moveEraserToPoint(QPointF point)
{
    if (!mCurrentEraser)
        return;
    mCurrentEraser->lineToPoint(point);
    updateEraserSegmentFromPoint(mEraserPrevPoint, point);
    mEraserPrevPoint = point;
}

void RKImageObject::EndEraserAtPoint(QPointF point)
{
    if (!mCurrentEraser)
        return;
    mCurrentEraser->lineToPoint(point);
    const platform::BezierPath stroke = *mCurrentEraser;
    // The finished stroke is drawn from the list from now on.
    mCurrentEraser.reset();
    addEraser(stroke);
    updateEraserSegmentFromPoint(mEraserPrevPoint, point);
    mEraserPrevPoint = point;
    mMaskLayer.reset();
}

void RKImageObject::addEraser(const platform::BezierPath &path)
{
    registerUndo([this, path] { removeEraser(path); });
    mEraserPaths.append(path);
    updateDirtyRect();
    updateMaskLayerInRect(transformedPath().bounds());
}

void RKImageObject::removeEraser(const platform::BezierPath &path)
{
    registerUndo([this, path] { addEraser(path); });
    mEraserPaths.removeOne(path);
    updateDirtyRect();
    updateMaskLayerInRect(transformedPath().bounds());
}

void RKImageObject::setCurrentEraser(const std::optional<platform::BezierPath> &path)
{
    if (path == mCurrentEraser)
        return;
    mCurrentEraser = path;
    updateDirtyRect();
    updateMaskLayerInRect(transformedPath().bounds());
}

void RKImageObject::updateEraserSegmentFromPoint(QPointF from, QPointF to)
{
    const double width = mCurrentEraser ? mCurrentEraser->lineWidth() : 0.0;
    const QRectF rect = UnionOfTwoRects(QRectF(from, QSizeF(1, 1)), QRectF(to, QSizeF(1, 1)))
                            .adjusted(-width, -width, width, width);
    updateRect(rect);
    updateMaskLayerInRect(rect);
}

void RKImageObject::updateMaskLayerInRect(const QRectF &rect)
{
    const QRectF area = transformedPath().bounds();
    if (!mMaskLayer)
        mMaskLayer = RKMaskLayer::layerWithRect(area);
    if (!mMaskLayer) {
        // No bitmap: nothing is shown erased until a later refresh succeeds.
        mMaskImage = platform::CIImage();
        return;
    }
    mMaskLayer->setTransform(QTransform::fromTranslate(-area.x(), -area.y()));
    mMaskLayer->lockFocus();
    platform::GraphicsContext *context = mMaskLayer->graphicsContext();
    if (context) {
        context->saveGraphicsState();
        context->setFillColor(platform::Color::blackColor());
        context->fillRect(rect);
        context->setStrokeColor(platform::Color::whiteColor());
        for (const platform::BezierPath &stroke : mEraserPaths)
            drawEraserStroke(*context, stroke);
        if (mCurrentEraser)
            drawEraserStroke(*context, *mCurrentEraser);
        context->restoreGraphicsState();
    }
    mMaskLayer->unlockFocus();
    setMaskImage(mMaskLayer->image());
    // Between strokes the layer is not kept; the next stroke makes one of the object's size then.
    if (!mCurrentEraser)
        mMaskLayer.reset();
}
