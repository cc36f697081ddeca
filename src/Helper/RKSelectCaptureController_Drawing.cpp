// Drawing the area and window capture overlay: the darkening, the chosen areas and windows shown clear
// through it, the one being chosen, and the crosshair through the pointer.
#include "Capture/RKCaptureShapeObject.h"
#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/RKCreatorProtocol.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKCaptureController.h"
#include "Helper/RKCaptureViewLayer.h"
#include "Helper/RKCaptureWindow.h"
#include "Helper/RKCaptureWindowController.h"
#include "Helper/RKCapture_PanelHandler.h"
#include "Helper/RKSelectCaptureController.h"
#include "Helper/RKWindowShapeObjectCreator.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// Gives null for a drawable object that is not a capture shape, so callers have to test the result
// before use.
std::shared_ptr<RKCaptureShapeObject> asCaptureShape(const std::shared_ptr<RKDrawableObject> &object)
{
    return std::dynamic_pointer_cast<RKCaptureShapeObject>(object);
}

// Windows of another platform's shell that never count as lying above a chosen window. The names are kept
// as data; no window of X carries them.
bool isIgnoredAboveWindow(const platform::WindowInfo &window, const QRectF &menuBar)
{
    const QString &owner = window.ownerName;
    const QString &name = window.name;
    // Nearly every window of this owner is ignored; the one named here still counts as covering.
    if (owner == QLatin1String("Dock"))
        return name != QLatin1String("Magic Mirror");
    // Ignored only when it fills the menu bar rectangle exactly; other windows of this owner still
    // cover what lies below them.
    if (owner == QLatin1String("SystemUIServer"))
        return window.bounds == menuBar;
    if (owner == QLatin1String("Finder"))
        return name.isEmpty() && window.bounds.size() == QSizeF(128, 128);
    static const QStringList kNamelessOwners = {
        QStringLiteral("iOS Simulator"), QStringLiteral("iPhone Simulator"), QStringLiteral("iBooks"),
        QStringLiteral("Microsoft Word"), QStringLiteral("Microsoft Excel")};
    // The second name is accepted for each owner in the list, not just for the one it seems to
    // belong to.
    if (kNamelessOwners.contains(owner))
        return name.isEmpty() || name == QLatin1String("Microsoft Word");
    return owner == QLatin1String("Shades");
}

} // namespace

void RKSelectCaptureController::blackoutScreen(bool blackout)
{
    RKCaptureWindowController *overlay = mController->selectionWindow();
    if (blackout) {
        // A background that already has some opacity is kept, so repeated calls do not replace a
        // colour set elsewhere. The 128 of 255 darkens the screen by about half.
        if (overlay->backgroundColor().alpha() == 0)
            overlay->setBackgroundColor(QColor(0, 0, 0, 128));
    } else {
        overlay->setBackgroundColor(Qt::transparent);
    }
    // The change concerns the whole overlay, so all displays are marked for repaint in both
    // directions.
    if (const auto layer = layerForKey(kAnnotationLayer))
        layer->invalidateRect(mMultipleScreenUtility.unionDisplayRect());
}

bool RKSelectCaptureController::isCaptureSessionWindow(uint32_t windowNumber) const
{
    // The numbers are gathered afresh on each call, so the answer follows windows that open or
    // close during the session.
    return excludedWindowNumbers().contains(windowNumber);
}

void RKSelectCaptureController::drawObjects(const QRectF &rect, RKSelectionView *view,
                                            platform::GraphicsContext &context)
{
    // One listing of the windows serves every chosen window of the pass. While the overlay is up the
    // window server keeps its listing current from its notices, so asking costs no round trip.
    const bool hasWindows =
        std::any_of(objectContainer().cbegin(), objectContainer().cend(), [](const auto &object) {
            const auto shape = asCaptureShape(object);
            return shape && shape->isWindowObject();
        });
    const std::shared_ptr<platform::WindowServer> &server = mMultipleScreenUtility.windowServer();
    QList<platform::WindowInfo> windows;
    // The list is needed only when a window highlight may be drawn, that is for a chosen window or
    // for the pending one of the window creator. A plain area session skips it.
    if (server && (hasWindows || mWindowObjectCreator)) {
        windows = server->windowList(platform::kWindowListOptionOnScreenOnly |
                                     platform::kWindowListExcludeDesktopElements);
        mPassExcludedWindows = excludedWindowNumbers();
    }
    // Set even when the list is empty: an engaged optional tells the helpers that a pass is
    // running and that they may use the frames below. It has to come before the first drawing
    // call.
    mPassWindows = windows;
    mPassUnionDisplayRect = mMultipleScreenUtility.unionDisplayRect();
    mPassMainDisplayFrame = mMultipleScreenUtility.mainDisplayFrame();
    // The order is the stacking: window highlights first, areas over them, then the selection
    // marks of the windows so that no area hides them, and the crosshair on top.
    drawWindowObjectsInDirtyRect(rect, view, context);
    drawSelectedAreaObjectsInDirtyRect(rect, view, context);
    for (const auto &object : objectContainer()) {
        if (const auto shape = asCaptureShape(object); shape && shape->isWindowObject())
            shape->drawSelectedState(context);
    }
    strokeCrosshairLines(context);
    // Ends the pass. Left engaged, it would make later questions about windows and displays answer
    // from this old listing.
    mPassWindows.reset();
}

QList<platform::WindowInfo>
RKSelectCaptureController::windowListAboveTheCurrentWindow(uint32_t windowNumber) const
{
    const std::shared_ptr<platform::WindowServer> &server = mMultipleScreenUtility.windowServer();
    // Outside a drawing pass the window server is asked directly, and without a server nothing
    // counts as lying above.
    if (!mPassWindows)
        return server ? server->windowList(platform::kWindowListOptionOnScreenAboveWindow |
                                               platform::kWindowListExcludeDesktopElements,
                                           windowNumber)
                      : QList<platform::WindowInfo>();
    // Front to back: the windows above are the ones before it.
    QList<platform::WindowInfo> above;
    // With the numbers 40, 17, 23, 8 in the list and 23 asked for, the loop returns 40 and 17.
    for (const platform::WindowInfo &window : *mPassWindows) {
        if (window.windowNumber == windowNumber)
            return above;
        above.append(window);
    }
    // The window is not on the screen list, so nothing is known to lie above it. Returning the
    // gathered list here would make every listed window count as covering it.
    return {};
}

void RKSelectCaptureController::drawCaptureObject(const std::shared_ptr<RKDrawableObject> &object,
                                                  const QRectF &rect, RKSelectionView *view,
                                                  platform::GraphicsContext &context)
{
    object->drawInRect(rect, context);
    // What the object punched clear shows the desktop (a picture of it without a compositing manager).
    const auto shape = asCaptureShape(object);
    // The desktop is revealed after the object has drawn itself, and only for a solid composite
    // fill, along the object's transformed outline.
    if (shape && shape->fillComposite() && shape->fillStyle() == kSolidFill)
        revealDesktop(context, view, shape->transformedPath(), rect);
}

void RKSelectCaptureController::drawWindowObjectsInDirtyRect(const QRectF &rect, RKSelectionView *view,
                                                             platform::GraphicsContext &context)
{
    for (const auto &object : objectContainer()) {
        if (const auto shape = asCaptureShape(object); shape && shape->isWindowObject())
            drawWindowObject(shape, rect, view, context);
    }
    // The window under choice is not in the container yet. It is drawn after the chosen ones, and
    // only while the window creator is the active handler.
    if (mActiveEventHandler && mActiveEventHandler == mWindowObjectCreator) {
        if (const auto pending = asCaptureShape(mWindowObjectCreator->pendingObject()))
            drawWindowObject(pending, rect, view, context);
    }
}

void RKSelectCaptureController::drawWindowObject(const std::shared_ptr<RKCaptureShapeObject> &object,
                                                 const QRectF &rect, RKSelectionView *view,
                                                 platform::GraphicsContext &context)
{
    const QRectF bounds = object->bounds();
    // An empty rectangle stands for a full repaint, so it must not be taken for a miss.
    if (!bounds.intersects(rect) && !rect.isEmpty())
        return;
    const QRectF drawn = rect.isEmpty() ? bounds : bounds.intersected(rect);
    // The windows above keep their darkening: the highlight matches what the grab will hold. Only the part
    // being repainted counts, and what is left of it is drawn rectangle by rectangle: under a clip of any
    // other shape each fill and stroke works over the object's whole size.
    QRegion visible(drawn.toAlignedRect());
    bool covered = false;
    const std::shared_ptr<platform::WindowServer> &server = mMultipleScreenUtility.windowServer();
    // A missing window ID reads as 0. The test for covering windows is then left out and the
    // object is drawn whole.
    const uint32_t windowID = object->getInfo().value(kWindowIDKey).toUInt();
    if (server && windowID != 0) {
        const QRectF main = mPassWindows ? mPassMainDisplayFrame : mMultipleScreenUtility.mainDisplayFrame();
        const double mainHeight = main.height();
        // In window coordinates, with y down, because it is compared with window bounds before
        // they are flipped.
        const QRectF menuBar(0, 0, main.width(), 22.0);
        for (const platform::WindowInfo &above : windowListAboveTheCurrentWindow(windowID)) {
            // The session's own windows are left out first, since they lie over the desktop and
            // would cut away the highlight they are meant to show.
            if (mPassExcludedWindows.contains(above.windowNumber) || isIgnoredAboveWindow(above, menuBar))
                continue;
            const QRectF r = above.bounds;
            // Flips the bounds to y up. With a main display 1080 high, a window at y 100 and 300
            // high gets 1080 - 100 - 300 = 680 as its lower edge.
            const QRectF onOverlay(r.x(), mainHeight - r.y() - r.height(), r.width(), r.height());
            // Tested against the whole object, not just the part being repainted. The flag may
            // thus be set while nothing of the visible region is lost; the result is the same,
            // only drawn in pieces.
            if (onOverlay.intersects(bounds)) {
                visible -= QRegion(onOverlay.toAlignedRect());
                covered = true;
            }
        }
    }
    if (!covered) {
        context.saveGraphicsState();
        drawCaptureObject(object, drawn, view, context);
        context.restoreGraphicsState();
        return;
    }
    // A window that is covered completely leaves an empty region, so the loop draws nothing. Each
    // piece has its own saved state, or the clips would add up and the second piece would vanish.
    for (const QRect &part : visible) {
        context.saveGraphicsState();
        context.clipToRect(QRectF(part));
        drawCaptureObject(object, QRectF(part), view, context);
        context.restoreGraphicsState();
    }
}

void RKSelectCaptureController::drawSelectedAreaObjectsInDirtyRect(const QRectF &rect, RKSelectionView *view,
                                                                   platform::GraphicsContext &context)
{
    for (const auto &object : objectContainer()) {
        const auto shape = asCaptureShape(object);
        if (!shape || shape->isWindowObject())
            continue;
        if (shape->bounds().intersects(rect) || rect.isEmpty())
            drawCaptureObject(shape, shape->bounds().intersected(rect), view, context);
        // Stands outside the test above, so the selection marks are drawn even when the repainted
        // rectangle misses the area's bounds.
        shape->drawSelectedState(context);
    }
    // The area still being drawn comes after the finished ones and with its full bounds. The
    // window creator is excluded here because drawWindowObjectsInDirtyRect has already handled its
    // pending window.
    if (mActiveEventHandler && mActiveEventHandler != mWindowObjectCreator) {
        const std::shared_ptr<RKEventHandler> current = currentHandler();
        if (current && current->pendingObject()) {
            const auto pending = current->pendingObject();
            drawCaptureObject(pending, pending->bounds(), view, context);
        }
    }
}

// The crosshair

bool RKSelectCaptureController::shoulEnableCrossHairLines() const
{
    return mCaptureSelectionType != 1 && mCaptureMode != 4 && mCaptureMode != 5;
}

QLineF RKSelectCaptureController::verticalCrosshair() const
{
    const QRectF u = passUnionDisplayRect();
    // Spans the display union at the pointer's x. With a union of 1920 by 1080 at the origin and
    // the pointer at x 500, it runs from 500, 1080 to 500, 0.
    return QLineF(mMousePoint.x(), u.height(), mMousePoint.x(), u.y());
}

QLineF RKSelectCaptureController::horizontalCrosshair() const
{
    const QRectF u = passUnionDisplayRect();
    // Lies one unit below the pointer: for a pointer at y 300 the line is at 299. The strip in
    // crossHairlinesOptimization is taken from this same line, so both move together.
    return QLineF(u.width(), mMousePoint.y() - 1.0, u.x(), mMousePoint.y() - 1.0);
}

void RKSelectCaptureController::strokeCrosshairLines(platform::GraphicsContext &context)
{
    if (!shoulEnableCrossHairLines())
        return;
    // The crosshair belongs to drawing a new object. Either the active handler or the one now on
    // the stack may be the creator.
    if (!isCreator(mActiveEventHandler) && !isCreator(currentHandler()))
        return;
    if (mCaptureCommandPanel && mCaptureCommandPanel->isVisible() &&
        mCaptureCommandPanel->containsPoint(mMousePoint))
        return;
    // An active area hides the lines. An active window hides them only while the pointer is on its
    // close button.
    if (mActiveCaptureObject && !(mActiveCaptureObject->isWindowObject() &&
                                  mActiveCaptureObject->hitTest(mMousePoint) != kHitCloseButton))
        return;
    context.saveGraphicsState();
    // Without smoothing, a line one unit wide stays sharp and keeps inside the strip that is
    // marked for repaint.
    context.setShouldAntialias(false);
    context.setStrokeColor(platform::Color::colorWithCalibratedWhite(1.0, 1.0));
    platform::BezierPath lines;
    lines.setLineWidth(1.0);
    const QLineF vertical = verticalCrosshair(), horizontal = horizontalCrosshair();
    lines.moveToPoint(vertical.p1());
    lines.lineToPoint(vertical.p2());
    lines.moveToPoint(horizontal.p1());
    lines.lineToPoint(horizontal.p2());
    context.strokePath(lines);
    context.setShouldAntialias(true);
    context.restoreGraphicsState();
}

void RKSelectCaptureController::crossHairlinesOptimization()
{
    // In the other modes nothing is marked here and the remembered strips stay as they are.
    if (!shoulEnableCrossHairLines() || (mCaptureMode != 1 && mCaptureMode != 2))
        return;
    const auto layer = layerForKey(kAnnotationLayer);
    const bool retina = mMultipleScreenUtility.windowServer() &&
                        mMultipleScreenUtility.windowServer()->devicePixelRatio() >= 2.0;
    const QLineF horizontal = horizontalCrosshair();
    // The line runs from right to left and has no height, so its ends are swapped and a height is
    // given. A line at 299.5 becomes the strip from 299 to 300.
    QRectF hn = QRectF(horizontal.p2(), horizontal.p1()).normalized();
    hn.setY(std::floor(hn.y()));
    hn.setHeight(1.0);
    // Joins the old and the new strip so that the old line is wiped and the new one drawn. From
    // 299 to 320 the band reaches from 299 to 321, and on a dense display from 297 to 323.
    QRectF band = mPrevHorizontalRect.united(hn);
    if (retina)
        band.adjust(0, -2, 0, 2);
    if (layer)
        layer->invalidateRect(band);
    // Stored without the margin, as the start of the next band; the margin would otherwise grow
    // with each move.
    mPrevHorizontalRect = hn;

    const QLineF vertical = verticalCrosshair();
    QRectF vn = QRectF(vertical.p2(), vertical.p1()).normalized();
    // Moving the left edge leaves the right edge where it was, so the width has to be set
    // afterwards to get a strip of one unit.
    vn.setX(std::floor(vn.x()));
    vn.setWidth(1.0);
    band = mPrevVerticalRect.united(vn);
    if (retina)
        band.adjust(-2, 0, 2, 0);
    if (layer)
        layer->invalidateRect(band);
    // Remembered even without a layer, so the next call still starts from the latest pointer
    // position.
    mPrevVerticalRect = vn;
}

// Used by both crosshair lines, so within a pass they are measured against the same display union.
QRectF RKSelectCaptureController::passUnionDisplayRect() const
{
    // The displays are read afresh on each question; a drawing pass asks once.
    return mPassWindows ? mPassUnionDisplayRect : mMultipleScreenUtility.unionDisplayRect();
}
