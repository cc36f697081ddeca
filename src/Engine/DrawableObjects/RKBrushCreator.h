#pragma once

#include "Engine/DrawableObjects/RKBaseCreator.h"

// The brush tool: the stroke follows the mouse while the button is down and is smoothed when it is
// released. Undo registration is off while the stroke is drawn; adding it is the one undo step.
class RKBrushCreator : public RKBaseCreator {
public:
    explicit RKBrushCreator(RKObjectCreatorDataSource *dataSource);
    ~RKBrushCreator() override;

    QString className() const override { return QStringLiteral("RKBrushCreator"); }

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void cleanUpDanglingObject() override;

    std::optional<QCursor> cursor() const override;
    bool needsSpaceDrag() override { return false; }
};
