#pragma once

#include "Engine/RKBaseEventHandler.h"

// Moves the selected objects with the drag; in the editor, Option on the first drag moves copies and
// leaves the originals in place. One undo step per gesture; Escape takes the move back.
class RKDragger : public RKBaseEventHandler {
public:
    using RKBaseEventHandler::RKBaseEventHandler;
    QString className() const override { return QStringLiteral("RKDragger"); }

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void keyDown(const RKEvent &event) override;
    void flagsChanged(const RKEvent &event) override;

    void createCopyOfSelectedObjects();
    // The data source's selection by the offset, with the guide-line step.
    void moveObjects(QPointF offset) override;
    // Every object of the list that is not locked moves by the offset.
    static void moveObjects(const RKAnnotationList &objects, QPointF offset);

protected:
    // The step rule of the guide-line hold: steps above 3 in either direction break it early.
    static constexpr double kHoldThreshold = 3.0;
    // Runs one drag step; answers whether it was applied.
    bool dragStep(const RKEvent &event);

private:
    bool mIsFirstDrag = false;
    bool mShouldDrag = false;
};
