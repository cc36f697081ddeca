#pragma once

#include "Engine/DrawableObjects/RKStyleStep.h"

#include <QList>

// The ordered painting steps an annotation draws its path with, each drawn over the same path in turn:
// a fill before a stroke paints the outline over the inside.
class RKStyle {
public:
    RKStyle() = default;

    void addStyleToList(std::shared_ptr<RKStyleStep> step);
    const QList<std::shared_ptr<RKStyleStep>> &getStyleList() const { return mStyleList; }
    void removeStyles() { mStyleList.clear(); }

    // Dash phase handed to every stroke before it draws (the marching-ants animation advances it).
    void setPhaseValue(double phase) { mPhase = phase; }
    double phaseValue() const { return mPhase; }

    void drawPath(const platform::BezierPath &path, platform::GraphicsContext &context);
    void drawPath(const platform::BezierPath &path, const QTransform &transformation,
                  platform::GraphicsContext &context);
    void setHostObject(RKCommonStyles *host);

    // Component-wise largest room any step needs.
    QSizeF extraSpaceNeeded() const;
    // Union of the areas the steps paint.
    QRectF addExtraSpaceOccupiedForPath(platform::BezierPath &path) const;

    // A copy of each step, in order, still on the source's host until setHostObject; the phase starts at 0.
    std::shared_ptr<RKStyle> copy() const;

private:
    QList<std::shared_ptr<RKStyleStep>> mStyleList;
    double mPhase = 0.0;
};
