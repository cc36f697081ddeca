/*
 * Strokes paths with the settings of a host object. Width, colour, style and the enabled switch
 * are read from the host at each draw, while join, cap, dash pattern and phase are kept here.
 * drawPath copies the path, has setAttributesToPath put the settings on the copy and strokes that.
 * The line style has to be applied before the dash is built, because it can replace the pattern
 * the dash is made from.
 */
#include "Engine/DrawableObjects/RKStroke.h"

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/Tools/Geometry.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>

// The host is set first because defaultProperties writes to it: building a stroke this way resets
// the host's width to 2 and its colour to black.
RKStroke::RKStroke(RKCommonStyles *host)
{
    setHost(host);
    defaultProperties();
}

void RKStroke::defaultProperties()
{
    if (mHostObject) {
        mHostObject->setStrokeWidth(2.0);
        mHostObject->setStrokeColor(platform::Color::blackColor());
    }
    mLineJoinStyle = 0;
    mLineCapStyle = 0;
    setPattern({}, 0);
}

bool RKStroke::isEnabled() const
{
    return mHostObject && mHostObject->strokeCheck();
}

// The count is cut to five and then to the length of the list, so a count of 4 with two lengths
// becomes 2. Slots left over are cleared.
void RKStroke::setPattern(const QList<double> &pattern, int32_t count)
{
    mCount = std::clamp(count, 0, 5);
    mCount = std::min<int32_t>(mCount, int32_t(pattern.size()));
    mLinePattern.fill(0.0);
    for (int32_t i = 0; i < mCount; ++i)
        mLinePattern[size_t(i)] = double(float(pattern.at(i)));
}

QList<double> RKStroke::pattern() const
{
    return QList<double>(mLinePattern.begin(), mLinePattern.begin() + mCount);
}

// Changes the stroke as well as the path: dashed and dotted overwrite the pattern given to
// setPattern, and solid drops it. Only another style value leaves pattern, join and cap as they
// are.
void RKStroke::setLineStyle(int64_t strokeStyle, platform::BezierPath &path)
{
    switch (strokeStyle) {
    case kSolidStroke:
        mCount = 0;
        mLinePattern[0] = mLinePattern[1] = 0.0;
        path.setLineJoinStyle(platform::LineJoinStyle(std::clamp(mLineJoinStyle, 0, 2)));
        path.setLineCapStyle(platform::LineCapStyle(std::clamp(mLineCapStyle, 0, 2)));
        break;
    case kDashedStroke:
    case kDottedStroke:
        mCount = 2;
        mLinePattern[0] = strokeStyle == kDashedStroke ? 4.0 : 0.5;
        mLinePattern[1] = strokeStyle == kDashedStroke ? 4.0 : 1.5;
        path.setLineJoinStyle(platform::LineJoinStyle::Round);
        path.setLineCapStyle(platform::LineCapStyle::Round);
        break;
    default:
        break;
    }
}

void RKStroke::setAttributesToPath(platform::BezierPath &path, platform::GraphicsContext *context)
{
    const double width = mHostObject ? mHostObject->strokeWidth() : 0.0;
    if (context && mHostObject && mHostObject->strokeColor())
        context->setStrokeColor(*mHostObject->strokeColor());
    path.setLineWidth(width);
    setLineStyle(mHostObject ? mHostObject->strokeStyle() : 0, path);
    // Pattern lengths are multiples of the width: at width 3 a dashed line gets 12 on and 12 off,
    // a dotted one 1.5 and 4.5.
    QList<double> dash;
    for (int32_t i = 0; i < mCount; ++i)
        dash.append(mLinePattern[size_t(i)] * width);
    path.setLineDash(dash, mPhase);
}

// Works like the overload above, with width and dash lengths mapped first: a plain scaling by 2
// turns width 3 into 6 and a dash of 12 into 24.
void RKStroke::setAttributesToPath(platform::BezierPath &path, const QTransform &transformation,
                                   platform::GraphicsContext *context)
{
    const double width = mHostObject ? mHostObject->strokeWidth() : 0.0;
    if (context && mHostObject && mHostObject->strokeColor())
        context->setStrokeColor(*mHostObject->strokeColor());
    path.setLineWidth(transformation.map(QPointF(width, width)).x());
    setLineStyle(mHostObject ? mHostObject->strokeStyle() : 0, path);
    QList<double> dash;
    for (int32_t i = 0; i < mCount; ++i)
        dash.append(transformation.map(QPointF(mLinePattern[size_t(i)] * width, 0.0)).x());
    path.setLineDash(dash, mPhase);
}

void RKStroke::drawPath(const platform::BezierPath &path, platform::GraphicsContext &context)
{
    // isEnabled is false without a host, so it has to be tested before the host is used.
    if (!isEnabled() || mHostObject->strokeWidth() <= 0.0)
        return;
    platform::BezierPath stroked = path;
    setAttributesToPath(stroked, &context);
    context.strokePath(stroked);
}

void RKStroke::drawPath(const platform::BezierPath &path, const QTransform &transformation,
                        platform::GraphicsContext &context)
{
    if (!isEnabled() || mHostObject->strokeWidth() <= 0.0)
        return;
    platform::BezierPath stroked = path;
    setAttributesToPath(stroked, transformation, &context);
    context.strokePath(stroked);
}

QSizeF RKStroke::extraSpaceNeeded() const
{
    if (!mHostObject)
        return {0, 0};
    const QSizeF offset = mHostObject->shadowOffset();
    // Width 2, blur 3 and a shadow offset of (-4, 1) give a room of 13, and so 17 across and 14
    // down.
    const double room = 5.0 * mHostObject->strokeWidth() + mHostObject->shadowBlurRadius();
    return {std::fabs(offset.width()) + room, std::fabs(offset.height()) + room};
}

// The caller's path keeps the stroke attributes set here. Without a context no colour is set, as
// only the outline is measured.
QRectF RKStroke::addExtraSpaceOccupiedForPath(platform::BezierPath &path)
{
    setAttributesToPath(path, nullptr);
    return Geometry::strokedPath(path).bounds();
}

std::shared_ptr<RKStyleStep> RKStroke::copy() const
{
    auto stroke = std::make_shared<RKStroke>();
    // The copy refers to the same host. Passing it to the constructor instead would reset the
    // host's width and colour through defaultProperties.
    stroke->setHost(mHostObject);
    stroke->mLinePattern = mLinePattern;
    stroke->mCount = mCount;
    stroke->mLineJoinStyle = mLineJoinStyle;
    stroke->mLineCapStyle = mLineCapStyle;
    return stroke;
}
