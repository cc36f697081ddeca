#pragma once

#include "Engine/RKCreatorProtocol.h"
#include "Engine/RKDragger.h"

// While an object is being drawn, holding Space moves it instead of shaping it. Its data source and the
// handler below it on the stack are the creator that pushed it; the creation anchor travels with the
// object, and the creator goes on shaping from there once Space comes up.
class RKSpaceDragger : public RKDragger, public RKCreatorProtocol {
public:
    using RKDragger::RKDragger;
    QString className() const override { return QStringLiteral("RKSpaceDragger"); }

    void mouseDown(const RKEvent &) override {}
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void keyDown(const RKEvent &event) override;
    void keyUp(const RKEvent &event) override;

    std::shared_ptr<RKDrawableObject> pendingObject() const override;
    void drawPendingObject(platform::GraphicsContext &context) override;
    void drawSelectedState(platform::GraphicsContext &context) override;
};
