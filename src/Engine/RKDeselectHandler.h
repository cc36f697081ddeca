#pragma once

#include "Engine/RKBaseEventHandler.h"

// A Command-press on an annotation: one that was selected at the press leaves the selection on the
// first drag or at mouse-up, whichever comes first.
class RKDeselectHandler : public RKBaseEventHandler {
public:
    using RKBaseEventHandler::RKBaseEventHandler;
    QString className() const override { return QStringLiteral("RKDeselectHandler"); }

    // Called before the selection handler changes the selection.
    void setAnnotation(const std::shared_ptr<RKDrawableObject> &annotation);
    void deselectIfNeeded();
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;

private:
    void finish();

    std::shared_ptr<RKDrawableObject> mAnnotation;
    bool mIsSelected = false;
};
