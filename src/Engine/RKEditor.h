#pragma once

#include "Engine/RKBaseEventHandler.h"

// Drags a control point of the first selected object: a callout's tail, a cornered line's corner, an
// arrow's bend. Shift keeps the moved segment of a sharp-cornered line or a curved arrow straight.
class RKEditor : public RKBaseEventHandler {
public:
    using RKBaseEventHandler::RKBaseEventHandler;
    QString className() const override { return QStringLiteral("RKEditor"); }

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;

private:
    int64_t mControlPointPartCode = 0;
};
