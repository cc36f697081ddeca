#pragma once

#include "Engine/Actions/RKBaseAction.h"

#include <QPointF>
#include <QRectF>

// Aligns the selection (without the canvas and locked annotations) by the type under "kAlignActionType":
// 0 top edges, 1 bottom edges, 2 left edges, 3 right edges, 4 and 5 centres in x and y within the
// selection, 6 and 7 the same on the canvas.
class RKAlignmentAction : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    QString className() const override { return QStringLiteral("RKAlignmentAction"); }
    void executeActionWithInfo(const QVariantMap &info) override;
    // How far an object with the bounds moves for the type and the reference rectangle.
    static QPointF offsetForType(int type, const QRectF &reference, const QRectF &bounds);
};
