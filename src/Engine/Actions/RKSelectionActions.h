#pragma once

#include "Engine/Actions/RKBaseAction.h"

// Posted by invert selection so that the palette switches to the Select tool.
inline const QString kActivateSelectToolNotification = QStringLiteral("ActivateSelectNotification");

// Handlers that invert the selection their own way adopt this.
class RKInvertSelectionProtocol {
public:
    virtual ~RKInvertSelectionProtocol() = default;
    virtual bool shouldInvertHighlightEnabled() const = 0;
    virtual void invertSelection() = 0;
};

// Selects every selectable annotation but the canvas.
class RKAllAnnotationsSelectionHandler : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    QString className() const override { return QStringLiteral("RKAllAnnotationsSelectionHandler"); }
    void executeActionWithInfo(const QVariantMap &info) override;
};

// Selects what was not selected and deselects what was.
class RKInvertSelectionHandler : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    QString className() const override { return QStringLiteral("RKInvertSelectionHandler"); }
    bool shouldInvertHighlightEnabled() const;
    void executeActionWithInfo(const QVariantMap &info) override;
};
