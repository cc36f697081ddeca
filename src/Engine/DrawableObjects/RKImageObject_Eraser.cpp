// The eraser of the image object: strokes kept as paths and drawn white into a grey mask of one pixel a
// document unit; where the mask is white the edited picture is transparent.
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/DrawableObjects/RKMaskLayer.h"
#include "Engine/Layer/RKOffscreenLayer.h"
#include "Engine/Tools/GeometryFunctions.h"
#include "Platform/Graphics/GraphicsContext.h"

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
            context->strokePath(stroke);
        if (mCurrentEraser)
            context->strokePath(*mCurrentEraser);
        context->restoreGraphicsState();
    }
    mMaskLayer->unlockFocus();
    setMaskImage(mMaskLayer->image());
    // Between strokes the layer is not kept; the next stroke makes one of the object's size then.
    if (!mCurrentEraser)
        mMaskLayer.reset();
}
