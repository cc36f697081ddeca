#pragma once

#include "Engine/Actions/RKBaseAction.h"

// Selects the canvas alone, so that its knobs resize the canvas.
class RKResizeCanvasLayer : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    QString className() const override { return QStringLiteral("RKResizeCanvasLayer"); }
    void executeActionWithInfo(const QVariantMap &info) override;
};

// Selects the base image alone, so that its knobs resize the picture.
class RKResizeImageLayer : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    QString className() const override { return QStringLiteral("RKResizeImageLayer"); }
    void executeActionWithInfo(const QVariantMap &info) override;
};

// Makes the canvas the union of the annotations' bounds.
class RKResizeCanvasToFitAction : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    QString className() const override { return QStringLiteral("RKResizeCanvasToFitAction"); }
    void executeActionWithInfo(const QVariantMap &info) override;
};
