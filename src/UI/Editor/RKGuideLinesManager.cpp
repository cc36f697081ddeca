/*
 * Finds where the bounds of the selection line up with the canvas centre or with other objects,
 * and keeps the lines to draw. Each createGuidelinesForType call starts the lines and refresh
 * bounds afresh, tries the canvas centre for type 1, then tests the objects one after another. For
 * type 1 a match also moves the selection, so later tests use its new bounds. Lines ignored at the
 * start of a resize outlast these calls until cleanAllLines.
 */
#include "UI/Editor/RKGuideLinesManager.h"

#include "Document/RKDocument.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKEngine.h"
#include "Engine/Tools/QuartzExtension.h"
#include "UI/Editor/RKZoomNotifications.h"

#include <cmath>
#include <mutex>

namespace {

// The value a line of the type compares: a centre or an edge, x for vertical lines, y for horizontal
// ones (y grows upwards: the top edge is the greatest y).
double valueForType(int lineType, const QRectF &rect)
{
    switch (lineType) {
    case kGuidelineVerticalCentre:
        return rect.center().x();
    case kGuidelineLeftEdge:
        return rect.left();
    case kGuidelineRightEdge:
        return rect.right();
    case kGuidelineHorizontalCentre:
        return rect.center().y();
    case kGuidelineTopEdge:
        return rect.bottom();
    case kGuidelineBottomEdge:
        return rect.top();
    default:
        return 0.0;
    }
}

// Left, right and top edges compare whole numbers; centres and the bottom edge compare as they are.
bool comparesRounded(int lineType)
{
    return lineType == kGuidelineLeftEdge || lineType == kGuidelineRightEdge || lineType == kGuidelineTopEdge;
}

} // namespace

RKGuideLinesManager *RKGuideLinesManager::sharedInstance()
{
    static std::once_flag once;
    static RKGuideLinesManager *instance = nullptr;
    std::call_once(once, [] { instance = new RKGuideLinesManager(); });
    return instance;
}

RKGuideLinesManager::RKGuideLinesManager()
{
    // The callback captures this, so the destructor has to remove the observer by its token.
    mZoomObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kZoomValuesDidChange, nullptr, [this](const platform::Notification &note) { zoomDidChange(note); });
}

RKGuideLinesManager::~RKGuideLinesManager()
{
    platform::NotificationCenter::defaultCenter().removeObserver(mZoomObserver);
}

void RKGuideLinesManager::zoomDidChange(const platform::Notification &notification)
{
    // The notification carries percent.
    const QVariant zoom = notification.userInfo.value(kZoomFactorKey);
    // A notification without the value keeps the last factor; 150 gives 1.5.
    if (zoom.isValid())
        mZoomFactor = double(zoom.toFloat()) / 100.0;
}

bool RKGuideLinesManager::checkValueCoincides(double a, double b)
{
    const double difference = a - b;
    // One-sided, so the order of the arguments matters: 100 and 99.4 coincide, 99.4 and 100 do
    // not.
    return difference >= 0.0 && difference < 1.0;
}

QRectF RKGuideLinesManager::selectedObjectPathBounds() const
{
    QRectF bounds;
    for (const auto &object : mSelectedObjects) {
        const platform::BezierPath path = object->transformedPath();
        if (!QuartzExtension::isValidPath(path))
            continue;
        // The first valid path sets the bounds instead of being united with the empty start value.
        // With no valid path the result stays null, which createGuidelinesForType takes as nothing
        // to compare.
        bounds = bounds.isNull() ? path.bounds() : bounds.united(path.bounds());
    }
    return bounds;
}

void RKGuideLinesManager::moveObjectToPoint(QPointF offset)
{
    // The argument is an offset, not a position. Locked objects stay put but still count in
    // selectedObjectPathBounds.
    for (const auto &object : mSelectedObjects)
        if (!object->isLocked())
            object->moveBy(offset);
}

QRectF RKGuideLinesManager::snapObjectToPoint(QPointF offset, const QRectF &rect)
{
    if (offset == QPointF(0, 0) || mEventHandlerType != 1)
        return rect;
    moveObjectToPoint(offset);
    // Measured again rather than shifted by the offset, since locked objects in the selection have
    // not moved.
    return selectedObjectPathBounds();
}

void RKGuideLinesManager::ignoreLine(int lineType, const std::shared_ptr<RKDrawableObject> &object)
{
    // Held weakly, so an ignored line does not keep its object alive.
    mIgnoredLinesArray.append({QString::number(lineType), object});
}

bool RKGuideLinesManager::isLineIgnored(int lineType, const std::shared_ptr<RKDrawableObject> &object) const
{
    // Type 1 takes no notice of ignored lines, even if some remain from an earlier resize.
    if (mEventHandlerType == 1)
        return false;
    const QString key = QString::number(lineType);
    for (const auto &[type, ignored] : mIgnoredLinesArray)
        if (type == key && ignored.lock() == object)
            return true;
    return false;
}

void RKGuideLinesManager::cleanAllLines()
{
    mIsFirstResizeDrag = false;
    mRulerLines.clear();
    mIgnoredLinesArray.clear();
}

void RKGuideLinesManager::drawGuidelines(platform::GraphicsContext &context) const
{
    for (const RKGuidelines &line : mRulerLines)
        line.drawLine(context);
}

bool RKGuideLinesManager::createGuidelinesForType(int type, const RKAnnotationList &objects,
                                                  const RKAnnotationList &selectedObjects)
{
    mSelectedObjects = selectedObjects;
    mRulerLines.clear();
    mRefreshBounds = QRectF();
    QRectF reference = selectedObjectPathBounds();
    // Bits for the canvas lines found in this pass, one per axis; guidelinesIntersectingObject
    // reads them to leave out object lines on the same axis.
    mIsCanvasGuidelineDrawn = 0;
    mEventHandlerType = type;
    bool made = false;
    if (type == 1) {
        mIsFirstResizeDrag = false;
        const std::shared_ptr<RKDocument> document = RKEngine::sharedEngine()->getActiveDocument();
        made = guidelinesForObjectRect(reference, document ? document->getCanvasRect() : QRectF());
    }
    if (reference.isNull() || objects.size() < 2)
        return made;
    // The first entry is the document's canvas.
    for (qsizetype i = 1; i < objects.size(); ++i) {
        if (!objects[i]->isSelectable())
            continue;
        if (guidelinesIntersectingObject(objects[i], reference)) {
            made = true;
            // The match may have moved the selection, so the next object is compared with where it
            // is now.
            if (type == 1)
                reference = selectedObjectPathBounds();
        }
    }
    return made;
}

bool RKGuideLinesManager::guidelinesForObjectRect(const QRectF &selection, const QRectF &canvas)
{
    bool added = false;
    const double centreX = canvas.center().x();
    // The centre is tried before the edges and the first match ends the search, giving at most one
    // canvas line per axis. With the canvas centre at 400, a left edge at 400.6 matches and the
    // selection moves by -0.6.
    for (const double value : {selection.center().x(), selection.left(), selection.right()}) {
        if (checkValueCoincides(value, centreX)) {
            moveObjectToPoint({centreX - value, 0});
            mRulerLines.append(RKGuidelines(kGuidelineCanvasVerticalCentre, {}, canvas, mZoomFactor));
            mIsCanvasGuidelineDrawn |= kGuidelineCanvasVerticalCentre;
            added = true;
            break;
        }
    }
    // The step above shifts along x only, so the y values of the given rectangle still serve here.
    const double centreY = canvas.center().y();
    for (const double value : {selection.center().y(), selection.top(), selection.bottom()}) {
        if (checkValueCoincides(value, centreY)) {
            moveObjectToPoint({0, centreY - value});
            mRulerLines.append(RKGuidelines(kGuidelineCanvasHorizontalCentre, {}, canvas, mZoomFactor));
            mIsCanvasGuidelineDrawn |= kGuidelineCanvasHorizontalCentre;
            added = true;
            break;
        }
    }
    // A canvas line can span the whole canvas, so all of it is refreshed; updateBounds may widen
    // this later.
    if (added)
        mRefreshBounds = canvas;
    return added;
}

bool RKGuideLinesManager::guidelinesIntersectingObject(const std::shared_ptr<RKDrawableObject> &object,
                                                       QRectF &reference)
{
    const QRectF other = object->transformedPath().bounds();
    bool made = false;
    const auto check = [&](int lineType) {
        double a = valueForType(lineType, other);
        double b = valueForType(lineType, reference);
        if (comparesRounded(lineType)) {
            a = std::round(a);
            b = std::round(b);
        }
        if (!checkValueCoincides(a, b))
            return false;
        // Lines that already coincide as a resize begins are recorded, and the test below then
        // drops them at once and for the rest of the resize.
        if (mIsFirstResizeDrag)
            ignoreLine(lineType, object);
        const int canvasBit = RKGuidelines::isVerticalType(lineType) ? kGuidelineCanvasVerticalCentre
                                                                     : kGuidelineCanvasHorizontalCentre;
        if (isLineIgnored(lineType, object) || (mIsCanvasGuidelineDrawn & canvasBit))
            return false;
        // Taken from the unrounded values, so the snap is exact: edges at 100 and 100.4 both round
        // to 100 and match, and the offset is -0.4.
        const double difference = valueForType(lineType, other) - valueForType(lineType, reference);
        reference = snapObjectToPoint(RKGuidelines::isVerticalType(lineType) ? QPointF(difference, 0)
                                                                             : QPointF(0, difference),
                                      reference);
        addGuidelineForType(lineType, other, reference);
        updateBounds(reference, other, lineType);
        made = true;
        return true;
    };
    const bool verticalCentre = check(kGuidelineVerticalCentre);
    const bool horizontalCentre = check(kGuidelineHorizontalCentre);
    // A centre match makes the edge tests on that axis needless. Otherwise both edges are tried,
    // the second against the reference as the first may have left it.
    if (!verticalCentre) {
        check(kGuidelineLeftEdge);
        check(kGuidelineRightEdge);
    }
    if (!horizontalCentre) {
        check(kGuidelineTopEdge);
        check(kGuidelineBottomEdge);
    }
    return made;
}

void RKGuideLinesManager::addGuidelineForType(int lineType, const QRectF &other, const QRectF &reference)
{
    const double at = valueForType(lineType, other);
    const QPointF point = RKGuidelines::isVerticalType(lineType) ? QPointF(at, 0) : QPointF(0, at);
    // Two lines at the same position, one along the selection and one along the other object.
    mRulerLines.append(RKGuidelines(lineType, point, reference, mZoomFactor));
    mRulerLines.append(RKGuidelines(lineType, point, other, mZoomFactor));
}

void RKGuideLinesManager::updateBounds(const QRectF &a, const QRectF &b, int lineType)
{
    // One screen unit in document units, so the margins across the line keep their size on screen:
    // at zoom 2 it is 0.5, and a vertical line gets 2 on either side.
    const double u = 1.0 / mZoomFactor;
    const bool vertical = RKGuidelines::isVerticalType(lineType);
    // The lines overhang their rectangles by 20 units and are up to a unit thick.
    for (const QRectF &r : {a, b}) {
        if (r.isEmpty())
            continue;
        const QRectF grown =
            vertical ? r.adjusted(-4 * u, -(21 + u), 4 * u, 21) : r.adjusted(-(21 + u), -4 * u, 21, 4 * u);
        mRefreshBounds = mRefreshBounds.isEmpty() ? grown : mRefreshBounds.united(grown);
    }
}
