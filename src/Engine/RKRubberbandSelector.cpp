/*
 * Stretches a rectangle from the press point to the pointer and keeps the selection in step with
 * it. mouseDown fixes the anchor in mMousePoint, a drag that changes the band retests the
 * annotations, and mouseUp drops locked objects, clears the band and pops the handler. The current
 * band lives in the data source, so the change check and the final step both read it from there.
 */
#include "Engine/RKRubberbandSelector.h"

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEvent.h"

#include <cmath>

namespace {

RKEngine *engineOf(RKObjectCreatorDataSource *source)
{
    return dynamic_cast<RKEngine *>(source);
}

} // namespace

void RKRubberbandSelector::mouseDown(const RKEvent &event)
{
    RKBaseEventHandler::mouseDown(event);
    mMousePoint = dataSource()->convertPointFromWindow(event.locationInWindow());
    dataSource()->setRubberbandSelectionRect(QRectF(mMousePoint, QSizeF(0, 0)));
}

void RKRubberbandSelector::mouseDragged(const RKEvent &event)
{
    RKBaseEventHandler::mouseDragged(event);
    continueRubberBandSelection(event);
}

void RKRubberbandSelector::continueRubberBandSelection(const RKEvent &event)
{
    const QPointF c = dataSource()->convertPointFromWindow(event.locationInWindow());
    // The smaller coordinates become the origin, so a drag in any direction gives a positive size:
    // anchor (100, 80) and pointer (60, 120) make x 60, y 80, 40 by 40.
    const QRectF band(std::min(c.x(), mMousePoint.x()), std::min(c.y(), mMousePoint.y()),
                      std::abs(c.x() - mMousePoint.x()), std::abs(c.y() - mMousePoint.y()));
    if (band == dataSource()->rubberbandRect())
        return;
    dataSource()->setRubberbandSelectionRect(band);
    dataSource()->updateViewDuringRubberbandSelection(c);
    selectDeselectObjectsIntersectingRect(band);
}

bool RKRubberbandSelector::intersectsRect(const QRectF &band, const RKDrawableObject &object)
{
    const QRectF bounds = object.transformedPath().bounds();
    const QRectF overlap = band.intersected(bounds);
    // A band with no width or no height touches nothing.
    if (overlap.isEmpty())
        return false;
    // The overlap never exceeds the bounds, so it contains them only when they lie wholly in the
    // band.
    if (overlap.contains(bounds))
        return true;
    const auto *styled = dynamic_cast<const RKCommonStyles *>(&object);
    if (!styled)
        return false;
    // Partly inside counts only where the outline crosses the band.
    const QRectF strips[] = {
        {overlap.x(), overlap.y(), overlap.width(), 1},
        {overlap.x() + overlap.width(), overlap.y(), 1, overlap.height()},
        {overlap.x(), overlap.y() + overlap.height(), overlap.width(), 1},
        {overlap.x(), overlap.y(), 1, overlap.height()},
    };
    // The strips follow the four edges of the overlap: for band 0, 0, 50 by 50 and bounds 30, 30,
    // 40 by 40 they start at y 30, x 50, y 50 and x 30.
    for (const QRectF &strip : strips) {
        if (styled->rectHitsPath(strip))
            return true;
    }
    return false;
}

void RKRubberbandSelector::selectDeselectObjectsIntersectingRect(const QRectF &band)
{
    RKEngine *engine = engineOf(dataSource());
    if (!engine)
        return;
    for (const auto &annotation : engine->getAnnotations()) {
        if (!annotation->isSelectable())
            continue;
        const bool touched = intersectsRect(band, *annotation);
        // Only a mismatch between touched and selected acts, so unchanged objects cause no
        // didSelectAnnotations call. An untouched object that is hit at the band's top-left corner
        // stays selected.
        if (touched && !annotation->selectionState()) {
            engine->addToSelection(annotation);
            engine->didSelectAnnotations();
        } else if (!touched && annotation->selectionState() && annotation->hitTest(band.topLeft()) == 0) {
            engine->removeSelection(annotation);
            engine->didSelectAnnotations();
        }
    }
}

void RKRubberbandSelector::deselectLockedObjects()
{
    RKEngine *engine = engineOf(dataSource());
    if (!engine)
        return;
    for (const auto &annotation : engine->selectedObjects()) {
        if (annotation->isLocked())
            engine->removeSelection(annotation);
    }
    const RKAnnotationList remaining = engine->selectedObjects();
    if (remaining.size() == 1)
        engine->setSelection(remaining.first());
}

void RKRubberbandSelector::endRubberbandSelection()
{
    // Read before the band is cleared below. A plain click leaves a band without area, so locked
    // objects then stay selected.
    const QRectF band = dataSource()->rubberbandRect();
    if (band.width() != 0 && band.height() != 0)
        deselectLockedObjects();
    dataSource()->setRubberbandSelectionRect(QRectF());
    mMousePoint = QPointF();
}

void RKRubberbandSelector::mouseUp(const RKEvent &event)
{
    RKBaseEventHandler::mouseUp(event);
    endRubberbandSelection();
    popFromOwningStack();
}
