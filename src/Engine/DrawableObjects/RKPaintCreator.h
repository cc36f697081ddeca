#pragma once

#include "Engine/DrawableObjects/RKBaseCreator.h"

// The paint bucket: a click fills the area of similar colour around the clicked pixel of the topmost
// picture under it. The fill is made at mouse-down with undo registration off and added at mouse-up as
// one undo step; a click that fills nothing adds nothing.
class RKPaintCreator : public RKBaseCreator {
public:
    explicit RKPaintCreator(RKObjectCreatorDataSource *dataSource);
    ~RKPaintCreator() override;

    QString className() const override { return QStringLiteral("RKPaintCreator"); }

    void mouseDown(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void cleanUpDanglingObject() override;
    void createPaintObject();
    void addPendingObject();

    std::optional<QCursor> cursor() const override;
    bool needsSpaceDrag() override { return false; }
};
