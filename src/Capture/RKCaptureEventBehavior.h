#pragma once

#include "Engine/RKBaseEventHandler.h"

// The base of the behaviours that ride along with a capture or recording engine: it ignores the mouse
// buttons (the engine's handler acts on them) and can be paused.
class RKCaptureEventBehavior : public RKBaseEventHandler {
public:
    using RKBaseEventHandler::RKBaseEventHandler;
    QString className() const override { return QStringLiteral("RKCaptureEventBehavior"); }

    void pauseBehavior() { mPaused = true; }
    void resumeBehavior() { mPaused = false; }
    bool isPaused() const { return mPaused; }
    void cleanup() override { mPaused = false; }

    void mouseDown(const RKEvent &) override {}
    void mouseDragged(const RKEvent &) override {}
    void mouseUp(const RKEvent &) override {}
    void mouseEntered(const RKEvent &) override {}
    void mouseExited(const RKEvent &) override {}

private:
    bool mPaused = false;
};
