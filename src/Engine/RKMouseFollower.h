#pragma once

#include "Engine/RKBaseEventHandler.h"

// The first object of the layer engine follows the mouse exactly, inside the allowed area.
class RKMouseFollower : public RKBaseEventHandler {
public:
    using RKBaseEventHandler::RKBaseEventHandler;
    QString className() const override { return QStringLiteral("RKMouseFollower"); }
    void mouseMoved(const RKEvent &event) override;
};

// The same, but the object moves only once the mouse leaves its inner part (10 inside its edges), and
// then by the mouse's steps.
class RKRelaxedMouseFollower : public RKBaseEventHandler {
public:
    using RKBaseEventHandler::RKBaseEventHandler;
    QString className() const override { return QStringLiteral("RKRelaxedMouseFollower"); }
    void mouseMoved(const RKEvent &event) override;
};

// Keeps the height of the object being drawn or resized at 4:3 or 16:9 of its width.
class RKAspectRatioHandler : public RKBaseEventHandler {
public:
    using RKBaseEventHandler::RKBaseEventHandler;
    QString className() const override { return QStringLiteral("RKAspectRatioHandler"); }
    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;

private:
    std::shared_ptr<RKDrawableObject> target(bool *pending) const;
    int64_t mKnobType = 0;
};
