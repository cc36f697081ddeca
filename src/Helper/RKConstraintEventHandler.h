#pragma once

#include "Engine/RKBaseEventHandler.h"

#include <functional>

class RKEvent;

// With several displays, keeps a new recording area on the display where its drag began: a drag that
// leaves the allowed rectangle brings the pointer back to where the drag line crosses its edge, and a
// press outside it is not for the engine. Points are in screen space (y up).
class RKConstraintEventHandler : public RKBaseEventHandler {
public:
    // Moves the pointer to a point in screen space; the window server's by default.
    using PointerMover = std::function<void(QPointF screenPoint)>;

    explicit RKConstraintEventHandler(RKObjectCreatorDataSource *dataSource);
    QString className() const override { return QStringLiteral("RKConstraintEventHandler"); }

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    bool isOutside() const { return mIsOutside; }
    bool isValidEvent(const RKEvent &event) const;
    static bool equalPoints(QPointF pt1, QPointF pt2) { return pt1.x() == pt2.x() && pt1.y() == pt2.y(); }
    void setPointerMover(PointerMover mover) { mPointerMover = std::move(mover); }

private:
    // Whether the engine has a boundary and something is drawn or being drawn inside it.
    bool isConstrained() const;

    bool mIsOutside = false;
    PointerMover mPointerMover;
};
