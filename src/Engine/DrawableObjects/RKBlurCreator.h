#pragma once

#include "Engine/DrawableObjects/RKBaseCreator.h"

class RKBlur;

// The blur tool: drags out a blur rectangle (Shift makes it square) with the panel's type and intensity;
// a click without a drag makes nothing. The blur being dragged already filters the pictures beneath it.
class RKBlurCreator : public RKBaseCreator {
public:
    using RKBaseCreator::RKBaseCreator;

    QString className() const override { return QStringLiteral("RKBlurCreator"); }
    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void drawPendingObject(platform::GraphicsContext &context) override;
    std::optional<QCursor> cursor() const override;

private:
    void giveLayers(RKBlur &blur);
};
