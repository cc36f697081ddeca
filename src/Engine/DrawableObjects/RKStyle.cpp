#include "Engine/DrawableObjects/RKStyle.h"

#include "Engine/Tools/GeometryFunctions.h"

#include <algorithm>

void RKStyle::addStyleToList(std::shared_ptr<RKStyleStep> step)
{
    if (step)
        mStyleList.append(std::move(step));
}

void RKStyle::drawPath(const platform::BezierPath &path, platform::GraphicsContext &context)
{
    for (const auto &step : mStyleList) {
        step->setPhase(mPhase);
        step->drawPath(path, context);
    }
}

void RKStyle::drawPath(const platform::BezierPath &path, const QTransform &transformation,
                       platform::GraphicsContext &context)
{
    for (const auto &step : mStyleList) {
        step->setPhase(mPhase);
        step->drawPath(path, transformation, context);
    }
}

void RKStyle::setHostObject(RKCommonStyles *host)
{
    for (const auto &step : mStyleList)
        step->setHost(host);
}

QSizeF RKStyle::extraSpaceNeeded() const
{
    QSizeF room(0, 0);
    for (const auto &step : mStyleList) {
        const QSizeF needed = step->extraSpaceNeeded();
        room = QSizeF(std::max(room.width(), needed.width()), std::max(room.height(), needed.height()));
    }
    return room;
}

QRectF RKStyle::addExtraSpaceOccupiedForPath(platform::BezierPath &path) const
{
    QRectF area(0, 0, 0, 0);
    for (const auto &step : mStyleList)
        area = UnionOfTwoRects(area, step->addExtraSpaceOccupiedForPath(path));
    return area;
}

std::shared_ptr<RKStyle> RKStyle::copy() const
{
    auto style = std::make_shared<RKStyle>();
    for (const auto &step : mStyleList)
        style->addStyleToList(step->copy());
    return style;
}
