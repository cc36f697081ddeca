/*
 * Runs one capture session over a page view by swapping in the handler that suits the mode and
 * passing the overlay's events on to it. A session starts in a fixed order: the mode, then its
 * handler, then the behaviours, because a behaviour is built on the handler and looks the mode up
 * through it. The marked areas stay in the base class, which lets the results be built from them
 * without asking the handler. Pictures and metadata come back through callbacks, so the result
 * methods return before their answer is ready.
 */
#include "Capture/Web/RKWebCaptureController.h"

#include "Capture/RKCaptureShapeObject.h"
#include "Capture/RKCoordinatePanelBehavior.h"
#include "Capture/Web/RKCustomWebView.h"
#include "Capture/Web/RKWebCaptureCursorBehavior.h"
#include "Capture/Web/RKWebSelectionHandlers.h"
#include "Engine/RKEvent.h"

RKWebCaptureController::RKWebCaptureController(RKCustomWebView *webView, QObject *parent)
    : RKCaptureManager(parent), mWebView(webView)
{
}

RKWebCaptureController::~RKWebCaptureController()
{
    if (mHandler)
        mHandler->cleanup();
}

// Subtracts the page's scroll position: with the visible part starting at (0, 500), the document
// point (40, 620) becomes (40, 120). Without a view the point comes back unchanged.
QPointF RKWebCaptureController::viewPoint(QPointF documentPoint) const
{
    return mWebView ? documentPoint - mWebView->visibleDocumentRect().topLeft() : documentPoint;
}

// The new handler starts without behaviours, so they must be added after this call. Other modes
// leave the present handler in place.
void RKWebCaptureController::setActiveHandlerForMode(int mode)
{
    if (mode == kDOMMode)
        mHandler = std::make_shared<RKDOMSelectionHandler>(this);
    else if (mode == kSelectionMode)
        mHandler = std::make_shared<RKWebSelectionHandler>(this);
}

void RKWebCaptureController::addBehavior(int behaviorId)
{
    // Behaviours belong to the handler and keep a plain pointer back to it; shared pointers both
    // ways would keep the two alive for good.
    if (!mHandler)
        return;
    if (behaviorId == kCursorBehavior)
        mHandler->addBehavior(std::make_shared<RKWebCaptureCursorBehavior>(mHandler.get()));
    else if (behaviorId == kCoordinatePanelBehavior)
        mHandler->addBehavior(std::make_shared<RKCoordinatePanelBehavior>(mHandler.get()));
}

RKCursorController *RKWebCaptureController::cursorManager() const
{
    return mHandler ? mHandler->cursorManager() : nullptr;
}

void RKWebCaptureController::handleDOMObjectCapture()
{
    mWebCaptureMode = kDOMMode;
    setActiveHandlerForMode(kDOMMode);
    addBehavior(kCursorBehavior);
    mHandler->startBehavior(kCursorBehavior);
}

void RKWebCaptureController::handleSelectionCapture()
{
    mWebCaptureMode = kSelectionMode;
    setActiveHandlerForMode(kSelectionMode);
    // The panel goes in before the cursor behaviour, and the handler passes events to its
    // behaviours in the order they were added.
    addBehavior(kCoordinatePanelBehavior);
    mHandler->startBehavior(kCoordinatePanelBehavior);
    addBehavior(kCursorBehavior);
    mHandler->startBehavior(kCursorBehavior);
}

void RKWebCaptureController::cleanupCaptureSession()
{
    clearPreviosSession();
    // Clean up while the handler still exists: this is what empties its gesture stack, turns undo
    // back on and gives the normal cursor back.
    if (mHandler)
        mHandler->cleanup();
    mHandler.reset();
    mWebCaptureMode = kNoMode;
    setNeedsDisplay();
}

void RKWebCaptureController::getWebPageImageWithInfo(std::function<void(const QVariantMap &)> done)
{
    mWebCaptureMode = kWebPageMode;
    // A whole page needs no marking, so this mode has no handler and the forwarded events do
    // nothing.
    mHandler.reset();
    if (!mWebView)
        return done({});
    QPointer<RKCustomWebView> view = mWebView;
    view->getWebPageMetaData([view, done](const QVariantMap &meta) {
        // The view may be destroyed while the question is out; the caller then still gets its
        // answer, an empty map.
        if (!view)
            return done({});
        view->getCapturedImage([meta, done](const QImage &image) {
            QVariantMap info = meta;
            // A failed picture leaves out this key alone; the metadata is delivered all the same.
            if (!image.isNull())
                info.insert(QStringLiteral("CapturedImage"), image);
            done(info);
        });
    });
}

void RKWebCaptureController::getCaptureImageWithInfo(ResultsCallback done)
{
    if (!mWebView)
        return done({});
    // What each area cuts out of the page, read now: the answers come after the session may have ended.
    struct Cut {
        QRectF rect;
        QVariantMap info;
    };
    QList<Cut> areas;
    // These are the marked areas, not just the one the handler has selected.
    for (const Area &area : selectedObjects())
        areas.append({area->transformedPath().bounds(), area->getInfo()});
    const float scale = float(mWebView->devicePixelRatioF());
    QPointer<RKCustomWebView> view = mWebView;
    view->getWebPageMetaData([view, areas, scale, done](const QVariantMap &meta) {
        // Shared because the steps run in separate callbacks and must append to the same list.
        auto results = std::make_shared<QVariantList>();
        // One area after the other; each answer holds the step to the next.
        auto next = std::make_shared<std::function<void(int)>>();
        // The function must not hold a strong pointer to itself, or it would never be freed. The
        // strong one taken in each step travels with the picture callback and keeps the chain
        // alive until the next step.
        const std::weak_ptr<std::function<void(int)>> weakNext = next;
        *next = [view, areas, scale, done, meta, results, weakNext](int index) {
            const auto step = weakNext.lock();
            // Past the last area the collected list goes out; with no areas that is at index 0,
            // with an empty list. A view that has gone ends the chain early with what there is so
            // far.
            if (!view || !step || index >= areas.size())
                return done(*results);
            view->getCapturedImageInRect(
                areas[index].rect, [areas, index, scale, meta, results, step](const QImage &image) {
                    // A missing picture skips the entry but not the step: if the second of three
                    // areas fails, the results hold the first and the third.
                    if (!image.isNull()) {
                        QVariantMap entry{{QStringLiteral("CapturedImage"), image},
                                          {QStringLiteral("ImageScale"), scale}};
                        QVariantMap info = areas[index].info;
                        // An area with no details of its own takes the page's metadata; one with
                        // details keeps them and takes just the page's description.
                        if (info.isEmpty()) {
                            info = meta;
                        } else if (meta.contains(QStringLiteral("CaptureDescription"))) {
                            info.insert(QStringLiteral("CaptureDescription"),
                                        meta.value(QStringLiteral("CaptureDescription")));
                        }
                        for (auto it = info.cbegin(); it != info.cend(); ++it)
                            entry.insert(it.key(), it.value());
                        results->append(entry);
                    }
                    (*step)(index + 1);
                });
        };
        (*next)(0);
    });
}

void RKWebCaptureController::mouseDown(const RKEvent &event)
{
    if (!mHandler)
        return;
    // The copy keeps the handler alive to the end of this method, even if the press ends the
    // session.
    const auto handler = mHandler;
    handler->mouseDown(event);
    // Asked after the handler has had the press, since the test uses the press point stored there.
    // The signal comes last because its receiver may end the session.
    if (event.clickCount() == 2 && handler->isMouseDownInSelectedArea(event))
        emit captureRequested();
}

void RKWebCaptureController::forward(void (RKEventHandler::*operation)(const RKEvent &), const RKEvent &event)
{
    // The handler may end the session while it handles the event.
    if (const auto handler = mHandler)
        ((*handler).*operation)(event);
}

void RKWebCaptureController::mouseDragged(const RKEvent &event)
{
    forward(&RKEventHandler::mouseDragged, event);
}
void RKWebCaptureController::mouseUp(const RKEvent &event)
{
    forward(&RKEventHandler::mouseUp, event);
}
void RKWebCaptureController::mouseMoved(const RKEvent &event)
{
    forward(&RKEventHandler::mouseMoved, event);
}
void RKWebCaptureController::mouseEntered(const RKEvent &event)
{
    forward(&RKEventHandler::mouseEntered, event);
}
void RKWebCaptureController::mouseExited(const RKEvent &event)
{
    forward(&RKEventHandler::mouseExited, event);
}
void RKWebCaptureController::keyDown(const RKEvent &event)
{
    forward(&RKEventHandler::keyDown, event);
}
void RKWebCaptureController::keyUp(const RKEvent &event)
{
    forward(&RKEventHandler::keyUp, event);
}

void RKWebCaptureController::drawObjects(const QRectF &rect, platform::GraphicsContext &context) const
{
    // What is being picked or drawn goes under the areas, so that a large element under the pointer (the
    // page's body) leaves the areas' borders and close boxes in sight.
    if (mHandler)
        mHandler->drawPendingObject(context);
    RKCaptureManager::drawObjects(rect, context);
}
