#include "Engine/RKKnob.h"

#include "Global Declarations/RKSystem.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "UI/Editor/RKZoomNotifications.h"

#include <QtMath>
#include <cmath>

using platform::BezierPath;
using platform::GraphicsContext;

namespace {

// The smallest rectangle with whole-number edges that holds the rectangle.
QRectF integralRect(const QRectF &rect)
{
    if (rect.isEmpty())
        return {};
    const double left = std::floor(rect.left());
    const double top = std::floor(rect.top());
    return QRectF(left, top, std::ceil(rect.right()) - left, std::ceil(rect.bottom()) - top);
}

} // namespace

std::shared_ptr<RKKnob> RKKnob::knobWithImage(const QImage &image, QSizeF size)
{
    auto knob = std::make_shared<RKKnob>(size);
    knob->setImage(image);
    return knob;
}

RKKnob::RKKnob(QSizeF size) : mKnobSize(size)
{
    mZoomObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kZoomValuesDidChange, nullptr, [this](const platform::Notification &note) { zoomDidChange(note); },
        this);
}

RKKnob::~RKKnob()
{
    resetZoomFactor();
}

void RKKnob::zoomDidChange(const platform::Notification &notification)
{
    const QVariant percent = notification.userInfo.value(kZoomFactorKey);
    if (!percent.isValid())
        return;
    // The percentage is announced in single precision.
    const float zoom = percent.toFloat() / 100.0f;
    if (zoom > 0)
        setZoomFactor(zoom);
}

void RKKnob::resetZoomFactor()
{
    if (mZoomObserver == platform::ObserverToken::None)
        return;
    platform::NotificationCenter::defaultCenter().removeObserver(mZoomObserver);
    mZoomObserver = platform::ObserverToken::None;
}

QSizeF RKKnob::knobSize() const
{
    return mKnobSize / mZoomFactor;
}

QRectF RKKnob::controlKnobRectAtPoint(QPointF point, int32_t) const
{
    const QSizeF size = knobSize();
    return QRectF(point.x() - size.width() / 2, point.y() - size.height() / 2, size.width(), size.height());
}

std::optional<BezierPath> RKKnob::knobPathAtPoint(QPointF point, int32_t type, double angle) const
{
    if (type != 0)
        return std::nullopt;
    QRectF rect = controlKnobRectAtPoint(point, type);
    // A path knob keeps its stroke inside its size.
    if (mContentImage.isNull()) {
        const double inset = mStrokeWidth / 2;
        rect.adjust(inset, inset, -inset, -inset);
    }
    BezierPath path = BezierPath::bezierPathWithRect(rect);
    if (angle != 0) {
        QTransform rotation;
        rotation.translate(point.x(), point.y());
        rotation.rotateRadians(angle);
        rotation.translate(-point.x(), -point.y());
        path.transformUsingAffineTransform(rotation);
    }
    return path;
}

bool RKKnob::hitTestPoint(QPointF point, QPointF knobPoint, int32_t type, double angle) const
{
    const std::optional<BezierPath> path = knobPathAtPoint(knobPoint, type, angle);
    return path && path->containsPoint(point);
}

void RKKnob::drawKnobWithType(GraphicsContext &context, int32_t type, QPointF point, double angle) const
{
    if (mContentImage.isNull()) {
        if (std::optional<BezierPath> path = knobPathAtPoint(point, type, angle))
            drawKnobPath(context, *path, type);
        return;
    }
    context.saveGraphicsState();
    context.translate(point.x(), point.y());
    context.rotate(qRadiansToDegrees(angle));
    context.scale(1.0 / mZoomFactor, 1.0 / mZoomFactor);
    const double w = mKnobSize.width();
    const double h = mKnobSize.height();
    // The hit area stays the plain size also when the image is drawn at double size.
    const QRectF target = mChangeDrawingForRetina && isMainScreenRetina()
                              ? QRectF(-w, -h, 2 * w, 2 * h)
                              : integralRect(QRectF(-w / 2, -h / 2, w, h));
    context.setAlpha(1.0);
    context.setBlendMode(platform::BlendMode::Normal);
    context.drawImage(mContentImage, target);
    context.restoreGraphicsState();
}

void RKKnob::drawControlKnobWithType(GraphicsContext &context, int32_t type, QPointF point,
                                     double angle) const
{
    const std::optional<BezierPath> path = knobPathAtPoint(point, type, angle);
    if (!path)
        return;
    // Upright knobs sit on whole pixels and are drawn crisp.
    context.saveGraphicsState();
    if (angle == 0)
        context.setShouldAntialias(false);
    drawKnobPath(context, *path, type);
    context.restoreGraphicsState();
}

void RKKnob::drawKnobPath(GraphicsContext &context, const BezierPath &path, int32_t) const
{
    if (mFillColor) {
        context.setFillColor(*mFillColor);
        context.fillPath(path);
    }
    if (mStrokeColor) {
        BezierPath stroke = path;
        stroke.setLineWidth(mStrokeWidth);
        context.setStrokeColor(*mStrokeColor);
        context.strokePath(stroke);
    }
}

void RKKnob::setSelectionForPath(GraphicsContext &context, const BezierPath &path) const
{
    context.saveGraphicsState();
    context.setShouldAntialias(false);
    BezierPath line = path;
    line.setLineWidth(2);
    context.setStrokeColor(platform::Color::whiteColor());
    context.strokePath(line);
    line.setLineDash({7, 7}, 0);
    context.setStrokeColor(platform::Color::blackColor());
    context.strokePath(line);
    context.restoreGraphicsState();
}

void RKKnob::setShadow()
{
    if (!mShadow)
        mShadow = platform::Shadow();
    mShadow->setShadowColor(platform::Color::blackColor());
    mShadow->setShadowOffset(QSizeF(1.5, -1.5));
}
