#include "Engine/DrawableObjects/RKFill.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/Tools/Geometry.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

RKFill::RKFill(RKCommonStyles *host)
{
    setHost(host);
    defaultProperties();
}

void RKFill::defaultProperties()
{
    if (!mHostObject)
        return;
    const RKKindCapabilities &kind = RKAnnotationRegistry::capabilitiesOf(*mHostObject);
    mHostObject->setFillColor(
        kind.startFillColour.value_or(platform::Color::colorWithCalibratedRed(1.0, 1.0, 1.0, 1.0)));
    mHostObject->setStartColor(kind.startGradientColour.value_or(platform::Color::whiteColor()));
    mHostObject->setColorStopValue(50.0);
    mHostObject->setEndColor(platform::Color::colorWithCalibratedRed(0.33, 0.33, 0.33, 1.0));
}

bool RKFill::isEnabled() const
{
    return mHostObject && mHostObject->style() != 0;
}

void RKFill::drawPath(const platform::BezierPath &path, platform::GraphicsContext &context)
{
    if (!isEnabled())
        return;
    const int64_t fillStyle = mHostObject->fillStyle();
    if (fillStyle == kSolidFill || fillStyle == kSolidFillAlternate) {
        fillPath(path, context);
    } else if (fillStyle == kImageFill) {
        fillImageToPath(path, context);
    } else {
        context.saveGraphicsState();
        context.clipToPath(path);
        fillGradientToPath(path, context);
        context.restoreGraphicsState();
    }
}

void RKFill::drawPath(const platform::BezierPath &path, const QTransform &,
                      platform::GraphicsContext &context)
{
    drawPath(path, context);
}

void RKFill::fillPath(const platform::BezierPath &path, platform::GraphicsContext &context)
{
    if (!mHostObject || !mHostObject->fillColor())
        return;
    context.setFillColor(*mHostObject->fillColor());
    context.fillPath(path);
}

void RKFill::fillImageToPath(const platform::BezierPath &path, platform::GraphicsContext &context)
{
    const QImage image = mHostObject ? mHostObject->getImage() : QImage();
    if (image.isNull())
        return;
    context.saveGraphicsState();
    context.clipToPath(path);
    context.setBlendMode(platform::BlendMode::Normal);
    context.setAlpha(1.0);
    // The picture lies in document coordinates under the path, one pixel a unit.
    context.drawImage(image, QRectF(0, 0, image.width(), image.height()));
    context.restoreGraphicsState();
}

void RKFill::fillGradientToPath(const platform::BezierPath &path, platform::GraphicsContext &context)
{
    if (!mHostObject)
        return;
    const QRectF b = path.bounds();
    const QPointF c = b.center();
    const double stop = mHostObject->colorStopValue();
    const int64_t fillStyle = mHostObject->fillStyle();
    QPointF start, end;
    double startRadius = 0.0, endRadius = 0.0;
    if (fillStyle == kLinearGradientFill) {
        QTransform toOwnAxes;
        toOwnAxes.rotate(-mHostObject->angle());
        toOwnAxes.translate(-c.x(), -c.y());
        const QRectF own = path.transformed(toOwnAxes).bounds();
        const double s = (stop >= 97.0 && stop <= 100.0) ? 97.0 : stop;
        start = QPointF(own.x() + s * own.width() / 100.0, own.y());
        end = QPointF(own.x() + own.width(), own.y());
        QTransform back;
        back.translate(c.x(), c.y());
        back.rotate(mHostObject->angle());
        context.concatTransform(back);
    } else if (fillStyle == kRadialGradientFill) {
        start = end = c;
        endRadius = b.width() * std::max(0.025, qDegreesToRadians(stop));
    } else {
        return;
    }
    getGradientColorsAndOpacity();
    applyFillFromPoint(start, end, startRadius, endRadius, context);
}

void RKFill::applyFillFromPoint(QPointF startPoint, QPointF endPoint, double startRadius, double endRadius,
                                platform::GraphicsContext &context)
{
    const int64_t fillStyle = mHostObject ? mHostObject->fillStyle() : -1;
    if (fillStyle == kRadialGradientFill)
        context.drawShading(createRadialGradientAtPoint(startPoint, endPoint, startRadius, endRadius));
    else if (fillStyle == kLinearGradientFill)
        context.drawShading(createLinearGradientAtPoint(startPoint, endPoint));
}

platform::Shading RKFill::createLinearGradientAtPoint(QPointF startPoint, QPointF endPoint) const
{
    return platform::Shading::axialShading(startPoint, endPoint, gradientCallbackFunction(), true, true);
}

platform::Shading RKFill::createRadialGradientAtPoint(QPointF startPoint, QPointF endPoint,
                                                      double startRadius, double endRadius) const
{
    return platform::Shading::radialShading(startPoint, startRadius, endPoint, endRadius,
                                            gradientCallbackFunction(), true, true);
}

namespace {

void blend(const std::array<double, 4> &start, const std::array<double, 4> &end, double t, double out[4])
{
    for (size_t k = 0; k < 4; ++k)
        out[k] = start[k] * (1.0 - t) + end[k] * t;
}

} // namespace

platform::Shading::ColorFunction RKFill::gradientCallbackFunction() const
{
    // The colours are copied once per drawing so the evaluator reads plain numbers.
    const std::array<double, 4> startColor = mStartGradientColor;
    const std::array<double, 4> endColor = mEndGradientColor;
    return [startColor, endColor](double t) {
        double out[4];
        blend(startColor, endColor, std::clamp(t, 0.0, 1.0), out);
        return platform::Color::colorWithCalibratedRed(out[0], out[1], out[2], out[3]);
    };
}

void RKFill::getGradientColorsAndOpacity()
{
    if (!mHostObject)
        return;
    const auto fetch = [](const std::optional<platform::Color> &color, std::array<double, 4> &into) {
        if (!color)
            return;
        const platform::Color rgb = color->colorUsingCalibratedRGB();
        rgb.getRed(&into[0], &into[1], &into[2], &into[3]);
    };
    fetch(mHostObject->startColor(), mStartGradientColor);
    fetch(mHostObject->endColor(), mEndGradientColor);
}

void RKFill::calculateShadingValues(double t, double out[4]) const
{
    blend(mStartGradientColor, mEndGradientColor, t, out);
}

QSizeF RKFill::extraSpaceNeeded() const
{
    if (!mHostObject)
        return {0, 0};
    const QSizeF offset = mHostObject->shadowOffset();
    const double blur = mHostObject->shadowBlurRadius();
    return {std::fabs(offset.width()) + blur, std::fabs(offset.height()) + blur};
}

QRectF RKFill::addExtraSpaceOccupiedForPath(platform::BezierPath &path)
{
    return Geometry::strokedPath(path).bounds();
}

std::shared_ptr<RKStyleStep> RKFill::copy() const
{
    return std::make_shared<RKFill>();
}
