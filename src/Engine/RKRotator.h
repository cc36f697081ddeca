#pragma once

#include "Engine/RKBaseEventHandler.h"

// Turns the first selected object so that the pressed rotation knob follows the mouse.
class RKRotator : public RKBaseEventHandler {
public:
    using RKBaseEventHandler::RKBaseEventHandler;
    QString className() const override { return QStringLiteral("RKRotator"); }

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void flagsChanged(const RKEvent &event) override;

private:
    int64_t mRotateKnob = 0;
};
