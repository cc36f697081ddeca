#pragma once

#include "Effects/RKEffectCreator.h"
#include "Effects/RKPositionObject.h"

#include <QPointF>
#include <memory>
#include <optional>

namespace platform {
class UndoManager;
}

// The filter tool: a filter group of the filters (category 4), made when the tool begins, with the
// centre of every filter that has one placed at the canvas centre. A chosen filter whose centre can be
// placed shows a handle there, which a drag moves inside the canvas (one undo step a drag); the pointer
// shows a hand over it. Leaving the tool clears the effects' own history only.
class RKFilterEffectCreator : public RKEffectCreator {
public:
    using RKEffectCreator::RKEffectCreator;

    QString className() const override { return QStringLiteral("RKFilterEffectCreator"); }
    QString getProductClassName() const override { return QStringLiteral("RKFilterGroup"); }
    QVariantMap getProperties() const override;
    bool isEffectEquals(const RKEffect &effect) const override;

    void beginEventHandler() override;
    void resignEventHandler() override;
    void executeActionWithInfo(const QVariantMap &info) override;
    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void mouseMoved(const RKEvent &event) override;
    void drawSelectedState(platform::GraphicsContext &context) override;
    // The handle goes (after a flatten the tool starts again).
    void cleanup() override { mDragOnPositionObject = false; }

    // Whether the chosen filter's centre is placed with the handle.
    bool isCustomPositionControllerSupported() const;
    // The chosen filter's centre, when it has one.
    std::optional<QPointF> activeCentre() const;

protected:
    QString defaultToolId() const override { return QStringLiteral("2001"); }

private:
    QString activeItemId() const;
    std::shared_ptr<platform::UndoManager> effectsUndoManager() const;
    // An open hand over the handle, a closed one while it is dragged, the arrow elsewhere.
    void showCursorAt(QPointF point);

    RKPositionObject mPoint;
    bool mDragOnPositionObject = false;
    QPointF mGrabOffset;
};
