#pragma once

#include "Engine/RKBaseEventHandler.h"

// Resizes the first selected object by the pressed knob about the opposite one; Shift keeps the
// proportions of a shape-like object, or keeps a straight line horizontal or vertical.
class RKResizer : public RKBaseEventHandler {
public:
    using RKBaseEventHandler::RKBaseEventHandler;
    QString className() const override { return QStringLiteral("RKResizer"); }

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void keyDown(const RKEvent &event) override;
    // Answers whether the object took the step.
    bool resizeObjectsForEvent(const RKEvent &event, QPointF fromPoint);

    // Shape-like objects keep their proportions with Shift.
    static bool isShapeLike(const RKDrawableObject &object);
    // The angle in degrees of a direction, folded into [0, 90].
    static double foldedAngle(double degrees);

protected:
    // The object resized: the first selected one.
    virtual std::shared_ptr<RKDrawableObject> target() const;

private:
    QPointF mResizeAnchorPoint;
    int64_t mResizeAnchorPartCode = 0;
    double mResizeAng = 0.0;
};
