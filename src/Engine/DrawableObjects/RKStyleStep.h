#pragma once

#include "Platform/Graphics/BezierPath.h"

#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <memory>

class RKCommonStyles;

namespace platform {
class GraphicsContext;
}

// One painting step of a style, a stroke or a fill. A step keeps no colours or widths of its own: it
// reads them from its host annotation each time it draws, so a change on the annotation shows at once.
// The host is not owned: the annotation owns its style and the style its steps.
class RKStyleStep {
public:
    virtual ~RKStyleStep() = default;

    virtual void setHost(RKCommonStyles *host) { mHostObject = host; }
    RKCommonStyles *styles() const { return mHostObject; }
    virtual bool isEnabled() const = 0;
    // Dash phase; only strokes have one.
    virtual void setPhase(double) {}

    // The given path is never changed.
    virtual void drawPath(const platform::BezierPath &path, platform::GraphicsContext &context) = 0;
    virtual void drawPath(const platform::BezierPath &path, const QTransform &transformation,
                          platform::GraphicsContext &context) = 0;
    // Room the step paints beyond the path.
    virtual QSizeF extraSpaceNeeded() const = 0;
    // The area the step paints for the path; a stroke first gives the path its stroke attributes.
    virtual QRectF addExtraSpaceOccupiedForPath(platform::BezierPath &path) = 0;
    virtual std::shared_ptr<RKStyleStep> copy() const = 0;

protected:
    RKCommonStyles *mHostObject = nullptr;
};
