/*
 * Takes the picture of whole displays. With one display connected it goes straight to capture();
 * with several, an overlay lets the person choose: the display under the pointer gets the pending
 * outline, and a click moves that outline into the chosen set. That set is a list of display IDs
 * and a map of outlines by ID, which change together and are undone together. capture() puts the
 * overlay away, waits for the pause, grabs and hands the result to the controller. The chosen set
 * has to outlive the overlay, because the grab reads it after the pause.
 */
#include "Helper/RKFullScreenCapture.h"

#include "Capture/RKCaptureShapeObject.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/RKEvent.h"
#include "Engine/RKSelectionView.h"
#include "Global Declarations/RKAppStatus.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKCaptureController.h"
#include "Helper/RKCapturePropertiesHandler.h"
#include "Helper/RKCaptureWindow.h"
#include "Helper/RKCaptureWindowController.h"
#include "Helper/RKCapture_PanelHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKMultipleScreenCapture.h"
#include "Helper/RKPictureDraft.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

namespace {

constexpr uint16_t kKeypadEnterKeyCode = 76;
constexpr uint16_t kZKeyCode = 6;
// The pause before the grab, so that what the hot key or the overlay left on the screen has gone.
constexpr int kPauseBeforeGrabMilliseconds = 333;

} // namespace

RKFullScreenCapture::RKFullScreenCapture(RKCaptureController *controller)
    : mController(controller), mCursorController(this)
{
}

RKFullScreenCapture::~RKFullScreenCapture() = default;

bool RKFullScreenCapture::answers(Operation operation) const
{
    switch (operation) {
    case Operation::Cancel:
    case Operation::Capture:
    case Operation::TimedCapture:
    case Operation::UndoCaptureSelection:
        return true;
    default:
        return false;
    }
}

// Null while no overlay is active, which is the normal case with a single display.
QWidget *RKFullScreenCapture::getView() const
{
    RKCaptureWindowController *overlay = mController->mActiveWindowController();
    return overlay ? overlay->selectionView() : nullptr;
}

// ---- Starting

void RKFullScreenCapture::performCaptureForMode(int32_t mode)
{
    (void)mode;
    setActiveApp();
    // With one display no overlay is shown and nothing is chosen; displaysToCapture() reads the
    // empty choice as the main display.
    if (!mMultipleScreenUtility.areMultipleScreensConnected()) {
        performMainDisplayCapture();
        return;
    }
    // The tip text and its size have to be set before the synthetic move below, which already
    // shows the tip panel.
    doInitialSettings();
    performMultipleDisplayCapture();
    // Outlines the display under the pointer at once, without waiting for the person to move the
    // mouse.
    triggerMouseMovedEvent();
}

void RKFullScreenCapture::doInitialSettings()
{
    constexpr double kWidthOffset = 20.0;
    constexpr double kHeightOffset = 20.0;
    const QString tips = platform::localized(QStringLiteral("FULLSCREEN_CAPTURE_TOOLTIP"));
    const QSizeF size = QFontMetricsF(RKCaptureController::font()).size(0, tips);
    // The margins are added to the measured text: a tip of 180 by 16 gets a panel of 200 by 36.
    mController->setKeyboardTips(tips, size.width() + kWidthOffset, size.height() + kHeightOffset);
    if (const auto &panels = mController->getPanelHandler()) {
        panels->setImageToToolTipWindow(QString());
        panels->setImageToToolTipWindow(platform::localized(QStringLiteral("PIXELVIEWER_IMAGE_SMALL")));
    }
}

void RKFullScreenCapture::performCapture()
{
    // The click reaches both the panel and the overlay's monitor: the first to act captures.
    RKCaptureWindowController *overlay = mController->mActiveWindowController();
    // The second caller is stopped here: capture() goes through resetCaptureProcess(), which hides
    // the overlay and clears the controller's active one.
    if (overlay && overlay->isVisible() && !mDisplayIndexesToCapture.isEmpty())
        capture();
}

void RKFullScreenCapture::showInfoPanelAtLocation(QPointF location)
{
    const auto &panels = mController->getPanelHandler();
    if (!panels)
        return;
    panels->setKeyboardTooltipLocation(1);
    panels->setToolTipForCaptureAtLocation(location);
    panels->showToolTipPanel();
}

void RKFullScreenCapture::resetPoistionRelativeTo(uint32_t displayID)
{
    // The panel is made at the first need and then kept; later calls just show it on another
    // display.
    if (!mCaptureCommandPanel) {
        mCaptureCommandPanel = std::make_unique<RKCaptureCommandPanel>();
        mCaptureCommandPanel->setCommandPanelType(0);
        mCaptureCommandPanel->setDelegate(this);
        mCaptureCommandPanel->setDatasource(this);
        mCaptureCommandPanel->setScreenUtility(&mMultipleScreenUtility);
    }
    mCaptureCommandPanel->showOnDisplay(displayID, true);
}

void RKFullScreenCapture::performMainDisplayCapture()
{
    // On the next turn of the event loop, once the request that started it has been answered.
    QTimer::singleShot(0, [this] {
        // Another controller may have become the active one before this turn comes; then nothing
        // is captured.
        if (mController->activeCaptureController() == this)
            capture();
    });
}

void RKFullScreenCapture::performMultipleDisplayCapture()
{
    RKCaptureWindowController *overlay = mController->selectionWindow();
    overlay->loadViewForScreen();
    overlay->enableMouseMovedEvents();
    // Black at 128 of 255 dims the desktop by about half; the outlined displays are cleared of it
    // again when they are drawn.
    overlay->setBackgroundColor(QColor(0, 0, 0, 128));
    if (!overlay->isVisible())
        overlay->makeKeyAndOrderFront();
}

void RKFullScreenCapture::triggerMouseMovedEvent()
{
    mouseMoved(RKEvent(RKEvent::Type::MouseMoved, RKSelectionView::globalMouseLocation()));
}

// ---- Choosing displays

QPointF RKFullScreenCapture::mouseLocation(const RKEvent &event) const
{
    // The overlay's events are in screen space already.
    return event.locationInWindow();
}

// Gives the display's rectangle in the space the overlay draws in, for use as its outline.
QRectF RKFullScreenCapture::displayRect(uint32_t displayID) const
{
    if (RKSelectionView::usesTranslation())
        return mMultipleScreenUtility.getDisplayBounds(displayID);
    // Without translation the server's bounds are trimmed by 1 on each side before mapping: 1920
    // by 1080 at the origin becomes 1918 by 1078 at (1, 1). No server gives no bounds.
    const QRectF bounds = mMultipleScreenUtility.windowServer()
                              ? mMultipleScreenUtility.windowServer()->display(displayID).bounds
                              : QRectF();
    return mMultipleScreenUtility.localTransform().mapRect(bounds.adjusted(1, 1, -1, -1));
}

QVariantMap RKFullScreenCapture::propertiesDict()
{
    // The system's keyboard-focus ring is blue.
    const platform::Color focus =
        platform::Color::colorWithDeviceRed(0x3d / 255.0, 0x8e / 255.0, 0xe8 / 255.0, 1.0);
    // What is meant to show is the blue stroke, 2 wide. The solid colour is clear and the opacity
    // 0, so the composite fill takes the dimming away inside the display instead of painting over
    // it.
    return {
        {kShapeTypeKey, 0},
        {kStyleKey, 1},
        {kFillStyleKey, 2},
        {kFirstColorKey, QVariant::fromValue(platform::Color::whiteColor())},
        {kSecondColorKey, QVariant::fromValue(platform::Color::colorWithDeviceRed(0.33, 0.33, 0.33, 1.0))},
        {kColorMixtureRatioKey, 50.0f},
        {kSolidColorKey, QVariant::fromValue(platform::Color::clearColor())},
        {kStrokeWidthKey, 2.0f},
        {kOpacityKey, 0.0f},
        {kFillComposite, true},
        {kStrokeKey, 1},
        {kStrokeColorKey, QVariant::fromValue(focus)},
        {kStrokeStyleKey, 0},
        {kShadowKey, 0}};
}

// Leaves the new outline in mPendingObject, replacing the one there; the display counts as chosen
// only after addScreen() has moved the outline into the map.
void RKFullScreenCapture::createShapeObjectForScreenWithID(uint32_t displayID)
{
    const QRectF frame = displayRect(displayID);
    auto shape = std::make_shared<RKCaptureShapeObject>(nullptr, nullptr);
    shape->appendOutline(platform::BezierPath::bezierPathWithRect(RKDrawableObject::unitRectAtOrigin()));
    shape->initializeShapeWithRect(RKDrawableObject::unitRectAtOrigin());
    // The path is a unit square that is placed by its centre and then sized: a frame of 1920 by
    // 1080 at the origin is moved to (960, 540) and set to that size.
    shape->moveToLocation(frame.center());
    shape->setSize(frame.size());
    shape->setProperties(propertiesDict());
    // The outline stands for a whole display, so it offers no knobs to resize or rotate it.
    shape->setResizableWithKnobs(0);
    shape->setRotatebleWithKnobs(kNotRotatable);
    shape->setDrawKnobOutside(false);
    shape->setIsDrawStyleObjectDrawing(true);
    mPendingObject = shape;
}

std::shared_ptr<RKCaptureShapeObject> RKFullScreenCapture::shapeOfDisplay(uint32_t displayID) const
{
    // Null for a display that has no chosen outline; callers test for it.
    return mCaptureScreens.value(QString::number(displayID));
}

void RKFullScreenCapture::mouseMoved(const RKEvent &event)
{
    // Two forms of the same point: q in the overlay's space for outlines and panels, p flipped for
    // looking up displays.
    const QPointF q = mouseLocation(event);
    const QPointF p = RKMultipleScreenCaptureUtility::flipTransform().map(q);
    uint32_t count = 0;
    // Besides testing the point, this fills mOnlineDisplayList, whose first entry mouseUp() later
    // takes as the clicked display. A failed lookup leaves the current outline and cursor as they
    // are.
    if (mMultipleScreenUtility.getDisplayAtPoint(p, mOnlineDisplayList.data(), &count) !=
        RKMultipleScreenCaptureUtility::kDisplayErrorSuccess)
        return;
    const uint32_t display = mMultipleScreenUtility.getDisplayIDAtPoint(p);
    // Compared in 64 bits so that -1, the mark for no current display, equals no ID: even
    // 4294967295 stays a positive number. On the same display the outline is already right, and
    // just the cursor and the tip follow the pointer.
    if (int64_t(display) == mCurrentDisplayId) {
        if (mPendingObject) {
            showCameraCursor();
            showInfoPanelAtLocation(q);
        }
        return;
    }
    mCurrentDisplayId = display;
    if (!mCaptureScreens.isEmpty()) {
        bool inside = false;
        for (const auto &shape : std::as_const(mCaptureScreens)) {
            // Growing the bounds by 1 gives back what displayRect() may have trimmed, so a pointer
            // at the very edge still counts as inside the chosen display.
            if (shape->transformedPath().bounds().adjusted(-1, -1, 1, 1).contains(q)) {
                inside = true;
                mPendingObject.reset();
                closeInfoPanelAndResetCursor();
            }
        }
        // The close box shows on the outline under the pointer alone; when the pointer is over no
        // chosen display, it is taken off all of them.
        for (auto shape = mCaptureScreens.cbegin(); shape != mCaptureScreens.cend(); ++shape)
            (*shape)->setIsClosed(inside && shape.key() == QString::number(display));
        // A display already chosen needs no pending outline and no tip; it gets the command panel
        // instead.
        if (inside) {
            resetPoistionRelativeTo(display);
            redraw();
            return;
        }
    }
    // The pointer has entered a display not chosen yet: a fresh outline replaces the pending one,
    // and the command panel leaves the display it was on.
    createShapeObjectForScreenWithID(display);
    showCameraCursor();
    showInfoPanelAtLocation(q);
    if (mCaptureCommandPanel)
        mCaptureCommandPanel->closeAnimated(true);
    redraw();
}

void RKFullScreenCapture::mouseDragged(const RKEvent &event)
{
    // A drag does not look up the display again, so the release acts on the one the last move
    // found.
    if (mPendingObject) {
        showCameraCursor();
        showInfoPanelAtLocation(mouseLocation(event));
    }
}

void RKFullScreenCapture::mouseUp(const RKEvent &event)
{
    const QPointF q = mouseLocation(event);
    // The overlay holds the pointer, so a click on the command panel may reach only the overlay.
    if (mCaptureCommandPanel && mCaptureCommandPanel->isVisible() && mCaptureCommandPanel->containsPoint(q)) {
        // Goes through performCapture() rather than capture(), since the panel may have acted on
        // the same click already.
        performCapture();
        return;
    }
    // The close boxes come before the choosing below, because a click on one lies on the display
    // it would remove.
    for (uint32_t display : mDisplayIndexesToCapture) {
        const auto shape = shapeOfDisplay(display);
        // isClosed() tells here that the outline shows its close box; a hidden box cannot be hit.
        if (shape && shape->isClosed() && shape->hitTest(q) == kHitCloseButton) {
            removeScreenWithID(display);
            if (mCaptureCommandPanel)
                mCaptureCommandPanel->closeAnimated(false);
            redraw();
            // Leaving here matters twice: the loop runs over the list that was just shortened, and
            // going on would let addScreen() choose the same display again.
            return;
        }
    }
    // An entry of 0 is taken as no display. addScreen() ignores a display that is already chosen,
    // so repeated clicks add nothing.
    if (mOnlineDisplayList[0] != 0)
        addScreen(mOnlineDisplayList[0]);
    if (mDisplayIndexesToCapture.isEmpty())
        return;
    // A double click on any chosen display captures all the chosen ones, not just the one clicked;
    // elsewhere it does nothing more.
    if (event.clickCount() == 2) {
        if (hitTestOnSelectedArea(q))
            capture();
        return;
    }
    // After a single click the display stands as chosen: the tip gives way to the command panel,
    // and the outline shows its close box without waiting for a move.
    closeInfoPanelAndResetCursor();
    resetPoistionRelativeTo(mOnlineDisplayList[0]);
    if (const auto shape = shapeOfDisplay(mOnlineDisplayList[0]))
        shape->setIsClosed(true);
    redraw();
}

void RKFullScreenCapture::keyDown(const RKEvent &event)
{
    switch (event.keyCode()) {
    case kReturnKeyCode:
    case kKeypadEnterKeyCode:
        // Return with nothing chosen is ignored, whereas Escape below ends the capture in any
        // case.
        if (!mDisplayIndexesToCapture.isEmpty())
            capture();
        return;
    case kEscapeKeyCode:
        cancel();
        return;
    default:
        break;
    }
    if (event.hasModifier(kCommandKeyMask) && event.keyCode() == kZKeyCode)
        undoCaptureSelection();
}

void RKFullScreenCapture::addScreen(uint32_t displayID)
{
    // Keeps each ID in the list once, and keeps a repeated click from registering a second undo
    // step.
    if (mDisplayIndexesToCapture.contains(displayID))
        return;
    mDisplayIndexesToCapture.append(displayID);
    // The pending outline is taken to be this display's, so it must have been made for it first,
    // by mouseMoved() or createAndAddScreenWithID().
    if (mPendingObject) {
        mCaptureScreens.insert(QString::number(displayID), mPendingObject);
        mPendingObject.reset();
    }
    // Adding and removing each register the other as their undo step, so a removal by the close
    // box can be undone as well.
    mController->getActiveUndoManager()->registerUndo(this,
                                                      [this, displayID] { removeScreenWithID(displayID); });
}

void RKFullScreenCapture::removeScreenWithID(uint32_t displayID)
{
    if (mDisplayIndexesToCapture.isEmpty())
        return;
    // Forgets the current display, so the next move counts as entering one. Otherwise the display
    // under a resting pointer would get no new outline after its removal.
    mCurrentDisplayId = -1;
    const auto shape = shapeOfDisplay(displayID);
    // The panel stands on the display under the pointer, so it goes only if that is the one being
    // removed.
    if (mCaptureCommandPanel && shape && shape->hitTest(RKSelectionView::globalMouseLocation()) == kHitBody)
        mCaptureCommandPanel->closeAnimated(false);
    mCaptureScreens.remove(QString::number(displayID));
    mController->getActiveUndoManager()->registerUndo(
        this, [this, displayID] { createAndAddScreenWithID(displayID); });
    // The ID leaves the list as well as the map: an ID left here would still be captured, though
    // without an outline.
    mDisplayIndexesToCapture.removeAll(displayID);
}

// The undo of a removal. The outline is made first because addScreen() moves the pending one into
// the map.
void RKFullScreenCapture::createAndAddScreenWithID(uint32_t displayID)
{
    createShapeObjectForScreenWithID(displayID);
    addScreen(displayID);
    closeInfoPanelAndResetCursor();
    const auto shape = shapeOfDisplay(displayID);
    // With the pointer already on the restored display, it gets the close box and the command
    // panel at once, as after a click.
    if (shape && shape->hitTest(RKSelectionView::globalMouseLocation()) == kHitBody) {
        shape->setIsClosed(true);
        resetPoistionRelativeTo(displayID);
    }
}

bool RKFullScreenCapture::hitTestOnSelectedArea(QPointF point) const
{
    if (mDisplayIndexesToCapture.isEmpty())
        return false;
    // The displays' bounds below are in window-server space, so the point is brought there first;
    // which transform does it depends on whether the overlay uses translation.
    QPointF mapped = point;
    if (RKSelectionView::usesTranslation())
        mapped = RKMultipleScreenCaptureUtility::flipTransform().map(point);
    else
        mapped = mMultipleScreenUtility.globalTransform().map(point);
    const auto &server = mMultipleScreenUtility.windowServer();
    if (!server)
        return false;
    for (uint32_t display : mDisplayIndexesToCapture) {
        // Tests the display's full bounds, not its outline, so the trimmed edge counts too.
        if (server->display(display).bounds.contains(mapped))
            return true;
    }
    return false;
}

void RKFullScreenCapture::undoCaptureSelection()
{
    RKUndoManager *undo = mController->getActiveUndoManager();
    if (undo->canUndo() && undo->isUndoRegistrationEnabled())
        undo->undo();
    // When the last choice is gone, a synthetic move outlines the display under the pointer again.
    // This works because removeScreenWithID() has reset the current display.
    if (!mDisplayIndexesToCapture.isEmpty())
        redraw();
    else
        triggerMouseMovedEvent();
}

void RKFullScreenCapture::showCameraCursor()
{
    mCursorController.setCurrentCursor(RKCursorController::cursorWithImageNamed(
        QStringLiteral("Capture_cursor"), QPoint(16, 16), Qt::CrossCursor));
    mCursorController.updateCursor();
}

void RKFullScreenCapture::closeInfoPanelAndResetCursor()
{
    mCursorController.resetCursorToNormalState();
    mCursorController.updateCursor();
    if (const auto &panels = mController->getPanelHandler())
        panels->closeToolTipPanel();
}

void RKFullScreenCapture::showAppWindow()
{
    mController->showAllWindow();
}

// ---- Drawing

void RKFullScreenCapture::drawObjects(const QRectF &rect, RKSelectionView *view,
                                      platform::GraphicsContext &context)
{
    (void)rect;
    // The pending outline is drawn without a selected state: it has no close box, as there is no
    // choice to take back yet.
    if (mPendingObject && !mPendingObject->transformedPath().isEmpty())
        drawDisplayShape(*mPendingObject, view, context);
    for (const auto &shape : std::as_const(mCaptureScreens)) {
        drawDisplayShape(*shape, view, context);
        shape->drawSelectedState(context); // its close box, while it shows one
    }
}

void RKFullScreenCapture::drawDisplayShape(RKCaptureShapeObject &shape, RKSelectionView *view,
                                           platform::GraphicsContext &context)
{
    // The state is restored before the desktop is revealed, so what the shape sets on the context
    // does not carry over into that step.
    context.saveGraphicsState();
    shape.drawInRect(QRectF(), context);
    context.restoreGraphicsState();
    // The shape cleared the dimming inside the display: without a compositing manager the overlay's
    // picture of the desktop shows there, inside the display's outline, which stays on top.
    const double inset = shape.strokeWidth() / 2.0;
    // The stroke lies half inside the edge. With a stroke of 2 the inset is 1, and an outline of
    // 1918 by 1078 leaves 1916 by 1076 to reveal.
    const QRectF inside = shape.transformedPath().bounds().adjusted(inset, inset, -inset, -inset);
    if (!inside.isEmpty())
        revealDesktop(context, view, platform::BezierPath::bezierPathWithRect(inside));
}

void RKFullScreenCapture::redraw()
{
    // Once the capture has put the overlay away there is nothing to repaint.
    RKCaptureWindowController *overlay = mController->mActiveWindowController();
    if (!overlay)
        return;
    // The overlay has a window for each screen, and a change on one display can alter the outline
    // on another, so all of them are repainted.
    for (uint32_t number : overlay->screenNumbers())
        overlay->screenWindow(number)->selectionView()->update();
}

// ---- Ending

namespace {

// The chosen displays' pictures as one picture of the union rectangle (window-server space), the
// displays where they are arranged and the gaps between them clear. One display that is the whole union
// is the picture itself, without a copy into another one.
QImage grabDisplays(const std::shared_ptr<platform::WindowServer> &server, const QList<uint32_t> &displays,
                    const QRectF &unionRect, bool withCursor)
{
    const RKMultipleScreenCapture grabber(server);
    if (displays.size() == 1 && server && server->display(displays.first()).bounds == unionRect) {
        const QImage picture = grabber.getNSImageForDisplay(displays.first(), unionRect, withCursor);
        // A failed grab falls through to the composed picture, which asks for the display once
        // more and stays clear if it gets nothing.
        if (!picture.isNull())
            return picture;
    }
    const double ratio = server ? server->devicePixelRatio() : 1.0;
    // Sized in device pixels: a union 2560 wide at a ratio of 2 gives 5120 pixels. An empty union
    // gives a null image, which grabAndDeliver() treats as no picture.
    QImage picture((unionRect.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Has to be set before the painter is made, so that the painting below can use the union's own
    // units at any ratio.
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // Moves the union's corner to the picture's origin. With displays at x = -1280 and x = 0 the
    // shift is 1280, and they land at 0 and 1280.
    painter.translate(-unionRect.topLeft());
    for (uint32_t display : displays) {
        const QRectF bounds = server ? server->display(display).bounds : QRectF();
        const QImage part = grabber.getNSImageForDisplay(display, bounds, withCursor);
        // A display that cannot be grabbed leaves its place clear; the others are still delivered.
        if (!part.isNull())
            painter.drawImage(bounds, part);
    }
    return picture;
}

} // namespace

QList<uint32_t> RKFullScreenCapture::displaysToCapture() const
{
    const auto &server = mMultipleScreenUtility.windowServer();
    QList<uint32_t> displays = mDisplayIndexesToCapture;
    // Nothing chosen means the main display. captureRect() makes the same decision from the same
    // list, and the two must agree.
    if (displays.isEmpty() && server)
        displays.append(server->mainDisplay().displayID);
    return displays;
}

QRectF RKFullScreenCapture::captureRect(const QList<uint32_t> &displays) const
{
    if (mDisplayIndexesToCapture.isEmpty())
        return mMultipleScreenUtility.mainDisplayFrame();
    const auto &server = mMultipleScreenUtility.windowServer();
    QRectF rect;
    for (uint32_t display : displays) {
        const QRectF bounds = server ? server->display(display).bounds : QRectF();
        // The first display's bounds start the union. Displays of 1920 by 1080 at (0, 0) and 1280
        // by 1024 at (1920, 0) give 3200 by 1080.
        rect = rect.isEmpty() ? bounds : rect.united(bounds);
    }
    return rect;
}

void RKFullScreenCapture::capture()
{
    activateFrontMostApp();
    // Puts the overlay away before the pause, so that it is gone when the picture is taken. It
    // keeps the chosen displays, which the grab still needs.
    resetCaptureProcess();
    // The click and the flash come with the picture taken, while it is encoded and handed on: they tell
    // the person the capture was made without holding it back, and never show in it.
    grabAfterPause();
}

void RKFullScreenCapture::grabAfterPause()
{
    const bool withCursor = RKCPropertiesHandler::sharedPropertyHandler()->boolForKey(kCaptureMousePointer);
    // The picture's PNG is drafted while the wait runs, whoever saves it (the helper itself or the main
    // application): after the grab only the rows that changed in the meantime are encoded.
    const QList<uint32_t> draftedDisplays = displaysToCapture();
    // The draft's function holds copies of the server pointer, the displays, the rectangle and the
    // cursor setting, and not this object, so a later change of the selection cannot reach it.
    const std::shared_ptr<RKPictureDraft> draft = RKPictureDraft::start(
        [server = mMultipleScreenUtility.windowServer(), draftedDisplays, rect = captureRect(draftedDisplays),
         withCursor] { return grabDisplays(server, draftedDisplays, rect, withCursor); });
    // The pause runs on a timer, so the helper goes on serving its link and its windows meanwhile.
    QTimer::singleShot(kPauseBeforeGrabMilliseconds, mPauseContext.get(), [this, draft] {
        // The draft is stopped before the final grab, and then travels with the picture.
        if (draft)
            draft->stop();
        grabAndDeliver(draft);
    });
}

void RKFullScreenCapture::grabAndDeliver(const std::shared_ptr<RKPictureDraft> &draft)
{
    // The setting, the displays and the rectangle are read afresh, because they may have changed
    // during the pause. The picture delivered is this grab, not the draft's.
    const bool withCursor = RKCPropertiesHandler::sharedPropertyHandler()->boolForKey(kCaptureMousePointer);
    const QList<uint32_t> displays = displaysToCapture();
    mUnionRect = captureRect(displays);
    const auto &server = mMultipleScreenUtility.windowServer();
    const QImage picture = grabDisplays(server, displays, mUnionRect, withCursor);
    mController->playClickSoundForCapture();
    mController->flashScreenForCapture();
    // The same ratio that sized the composed picture's pixels, so the receiver can relate pixels
    // to screen units.
    const float scale = float(server ? server->devicePixelRatio() : 1.0);
    // Without any display there is no picture: the delivery says so with no result at all.
    QVariantList results;
    if (!picture.isNull()) {
        QVariantMap result{{kImageScale, scale}, {kCapturedImage, picture}};
        if (draft)
            result.insert(kCapturedImageDraft, QVariant::fromValue(draft));
        results.append(result);
    }
    // An empty list is handed on too, so the controller learns that the capture has ended.
    mController->getCapturedImageList(results);
    // The selection can go only now, after the grab and the delivery.
    emptySelection();
    endCaptureState();
    showAppWindow();
}

// Replacing mPauseContext destroys the object the pause timer is bound to, and Qt then drops the
// timer's call. The new object serves the next capture.
void RKFullScreenCapture::cancel()
{
    // A grab still waiting for its pause is not made.
    mPauseContext = std::make_unique<QObject>();
    mController->exitCaptureProcess();
    emptySelection();
    mController->captureDidCancelled();
    RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kStillCaptureStatus);
}

void RKFullScreenCapture::resetCaptureProcess()
{
    RKCaptureWindowController *overlay = mController->mActiveWindowController();
    // A capture of a single display has no overlay, so there is nothing to put away.
    if (!overlay || !overlay->isVisible())
        return;
    if (mCaptureCommandPanel) {
        mCaptureCommandPanel->closeAnimated(true);
        mCaptureCommandPanel->closeAnimated(false);
    }
    // Drops the hover state alone. The chosen displays stay until emptySelection() or
    // resetProcess() clears them.
    mPendingObject.reset();
    mCurrentDisplayId = -1;
    closeInfoPanelAndResetCursor();
    overlay->disableMouseMovedEvents();
    overlay->orderOut();
    // From here performCapture() and redraw() find no overlay and do nothing.
    mController->setMActiveWindowController(nullptr);
}

void RKFullScreenCapture::resetProcess()
{
    // With fewer than two displays there is no overlay or selection to clear, and the application
    // status is left alone as well.
    if (mMultipleScreenUtility.onlineDisplayCount() < 2)
        return;
    resetCaptureProcess();
    mDisplayIndexesToCapture.clear();
    mCaptureScreens.clear();
    RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kStillCaptureStatus);
}

void RKFullScreenCapture::emptySelection()
{
    mDisplayIndexesToCapture.clear();
    mCaptureScreens.clear();
    // The undo steps name displays of this selection; left behind, an undo in the next capture
    // would bring them back.
    mController->getActiveUndoManager()->removeAllActions();
}

void RKFullScreenCapture::endCaptureState()
{
    RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kStillCaptureStatus);
}
