#pragma once

#include "Engine/RKBaseEventHandler.h"

#include <QRectF>

// The rubber band: while the mouse moves it selects what the band touches and deselects what it no
// longer touches; locked objects leave the selection at the end of a band with an area.
class RKRubberbandSelector : public RKBaseEventHandler {
public:
    using RKBaseEventHandler::RKBaseEventHandler;
    QString className() const override { return QStringLiteral("RKRubberbandSelector"); }

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void keyDown(const RKEvent &) override {}

    void continueRubberBandSelection(const RKEvent &event);
    void selectDeselectObjectsIntersectingRect(const QRectF &band);
    // Whether the object lies wholly inside the band or its outline crosses the band.
    static bool intersectsRect(const QRectF &band, const RKDrawableObject &object);
    void deselectLockedObjects();
    void endRubberbandSelection();

private:
    QPointF mMousePoint;
};
