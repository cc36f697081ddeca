#include "Helper/RKFullScreenCapture.h"

#include "Engine/RKEvent.h"
#include "Engine/RKSelectionView.h"
#include "Global Declarations/RKAppStatus.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKCaptureController.h"
#include "Helper/RKCaptureWindow.h"
#include "Helper/RKCaptureWindowController.h"
#include "Helper/RKCapture_PanelHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKMultipleScreenCapture.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QThread>
#include <QTimer>

namespace {

constexpr uint16_t kKeypadEnterKeyCode = 76;
constexpr uint16_t kZKeyCode = 6;
constexpr double kCloseBoxSize = 24.0;

} // namespace

int32_t RKFullScreenCapture::DisplayShape::hitTest(QPointF point) const
{
    if (closed && closeBoxRect().contains(point))
        return 10;
    return rect.contains(point) ? 4 : 0;
}

QRectF RKFullScreenCapture::DisplayShape::closeBoxRect() const
{
    // At the top-left corner (screen space is y up), inset by half a box so it stays on its display.
    return QRectF(rect.left(), rect.bottom() - kCloseBoxSize, kCloseBoxSize, kCloseBoxSize);
}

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
    if (!mMultipleScreenUtility.areMultipleScreensConnected()) {
        performMainDisplayCapture();
        return;
    }
    doInitialSettings();
    performMultipleDisplayCapture();
    triggerMouseMovedEvent();
}

void RKFullScreenCapture::doInitialSettings()
{
    constexpr double kWidthOffset = 20.0;
    constexpr double kHeightOffset = 20.0;
    const QString tips = platform::localized(QStringLiteral("FULLSCREEN_CAPTURE_TOOLTIP"));
    const QSizeF size = QFontMetricsF(RKCaptureController::font()).size(0, tips);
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
        if (mController->activeCaptureController() == this)
            capture();
    });
}

void RKFullScreenCapture::performMultipleDisplayCapture()
{
    RKCaptureWindowController *overlay = mController->selectionWindow();
    overlay->loadViewForScreen();
    overlay->enableMouseMovedEvents();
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

QRectF RKFullScreenCapture::displayRect(uint32_t displayID) const
{
    if (RKSelectionView::usesTranslation())
        return mMultipleScreenUtility.getDisplayBounds(displayID);
    const QRectF bounds = mMultipleScreenUtility.windowServer()
                              ? mMultipleScreenUtility.windowServer()->display(displayID).bounds
                              : QRectF();
    return mMultipleScreenUtility.localTransform().mapRect(bounds.adjusted(1, 1, -1, -1));
}

void RKFullScreenCapture::createShapeObjectForScreenWithID(uint32_t displayID)
{
    mPendingObject = DisplayShape{displayRect(displayID), false};
}

void RKFullScreenCapture::mouseMoved(const RKEvent &event)
{
    const QPointF q = mouseLocation(event);
    const QPointF p = RKMultipleScreenCaptureUtility::flipTransform().map(q);
    uint32_t count = 0;
    if (mMultipleScreenUtility.getDisplayAtPoint(p, mOnlineDisplayList.data(), &count) !=
        RKMultipleScreenCaptureUtility::kDisplayErrorSuccess)
        return;
    const uint32_t display = mMultipleScreenUtility.getDisplayIDAtPoint(p);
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
        for (auto shape = mCaptureScreens.begin(); shape != mCaptureScreens.end(); ++shape) {
            if (shape->rect.adjusted(-1, -1, 1, 1).contains(q)) {
                inside = true;
                mPendingObject.reset();
                closeInfoPanelAndResetCursor();
            }
        }
        for (auto shape = mCaptureScreens.begin(); shape != mCaptureScreens.end(); ++shape)
            shape->closed = inside && shape.key() == QString::number(display);
        if (inside) {
            resetPoistionRelativeTo(display);
            redraw();
            return;
        }
    }
    createShapeObjectForScreenWithID(display);
    showCameraCursor();
    showInfoPanelAtLocation(q);
    if (mCaptureCommandPanel)
        mCaptureCommandPanel->closeAnimated(true);
    redraw();
}

void RKFullScreenCapture::mouseDragged(const RKEvent &event)
{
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
        performCapture();
        return;
    }
    for (uint32_t display : mDisplayIndexesToCapture) {
        const DisplayShape shape = mCaptureScreens.value(QString::number(display));
        if (shape.closed && shape.hitTest(q) == 10) {
            removeScreenWithID(display);
            if (mCaptureCommandPanel)
                mCaptureCommandPanel->closeAnimated(false);
            redraw();
            return;
        }
    }
    if (mOnlineDisplayList[0] != 0)
        addScreen(mOnlineDisplayList[0]);
    if (mDisplayIndexesToCapture.isEmpty())
        return;
    if (event.clickCount() == 2) {
        if (hitTestOnSelectedArea(q))
            capture();
        return;
    }
    closeInfoPanelAndResetCursor();
    resetPoistionRelativeTo(mOnlineDisplayList[0]);
    const QString key = QString::number(mOnlineDisplayList[0]);
    if (mCaptureScreens.contains(key))
        mCaptureScreens[key].closed = true;
    redraw();
}

void RKFullScreenCapture::keyDown(const RKEvent &event)
{
    switch (event.keyCode()) {
    case kReturnKeyCode:
    case kKeypadEnterKeyCode:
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
    if (mDisplayIndexesToCapture.contains(displayID))
        return;
    mDisplayIndexesToCapture.append(displayID);
    if (mPendingObject) {
        mCaptureScreens.insert(QString::number(displayID), *mPendingObject);
        mPendingObject.reset();
    }
    mController->getActiveUndoManager()->registerUndo(this,
                                                      [this, displayID] { removeScreenWithID(displayID); });
}

void RKFullScreenCapture::removeScreenWithID(uint32_t displayID)
{
    if (mDisplayIndexesToCapture.isEmpty())
        return;
    mCurrentDisplayId = -1;
    if (mCaptureCommandPanel &&
        mCaptureScreens.value(QString::number(displayID)).hitTest(RKSelectionView::globalMouseLocation()) ==
            4)
        mCaptureCommandPanel->closeAnimated(false);
    mCaptureScreens.remove(QString::number(displayID));
    mController->getActiveUndoManager()->registerUndo(
        this, [this, displayID] { createAndAddScreenWithID(displayID); });
    mDisplayIndexesToCapture.removeAll(displayID);
}

void RKFullScreenCapture::createAndAddScreenWithID(uint32_t displayID)
{
    createShapeObjectForScreenWithID(displayID);
    addScreen(displayID);
    closeInfoPanelAndResetCursor();
    const QString key = QString::number(displayID);
    if (mCaptureScreens.value(key).hitTest(RKSelectionView::globalMouseLocation()) == 4) {
        mCaptureScreens[key].closed = true;
        resetPoistionRelativeTo(displayID);
    }
}

bool RKFullScreenCapture::hitTestOnSelectedArea(QPointF point) const
{
    if (mDisplayIndexesToCapture.isEmpty())
        return false;
    QPointF mapped = point;
    if (RKSelectionView::usesTranslation())
        mapped = RKMultipleScreenCaptureUtility::flipTransform().map(point);
    else
        mapped = mMultipleScreenUtility.globalTransform().map(point);
    const auto &server = mMultipleScreenUtility.windowServer();
    if (!server)
        return false;
    for (uint32_t display : mDisplayIndexesToCapture) {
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
    const QColor focus(0x3d, 0x8e, 0xe8); // the keyboard-focus ring's blue
    auto drawShape = [&](const DisplayShape &shape) {
        platform::BezierPath outline = platform::BezierPath::bezierPathWithRect(shape.rect);
        revealDesktop(context, view, outline);
        context.saveGraphicsState();
        context.setStrokeColor(platform::Color::fromQColor(focus));
        context.setLineWidth(2.0);
        context.strokePath(platform::BezierPath::bezierPathWithRect(shape.rect.adjusted(1, 1, -1, -1)));
        context.restoreGraphicsState();
        if (shape.closed) {
            // The close box: a dark disc with a white cross.
            const QRectF box = shape.closeBoxRect().adjusted(3, 3, -3, -3);
            context.saveGraphicsState();
            context.setFillColor(platform::Color::colorWithCalibratedWhite(0.2, 0.9));
            context.fillPath(platform::BezierPath::bezierPathWithOvalInRect(box));
            platform::BezierPath cross;
            const QRectF inner = box.adjusted(5, 5, -5, -5);
            cross.moveToPoint(inner.topLeft());
            cross.lineToPoint(inner.bottomRight());
            cross.moveToPoint(inner.topRight());
            cross.lineToPoint(inner.bottomLeft());
            context.setStrokeColor(platform::Color::whiteColor());
            context.setLineWidth(2.0);
            context.strokePath(cross);
            context.restoreGraphicsState();
        }
    };
    if (mPendingObject && !mPendingObject->rect.isEmpty())
        drawShape(*mPendingObject);
    for (const DisplayShape &shape : mCaptureScreens)
        drawShape(shape);
}

void RKFullScreenCapture::redraw()
{
    RKCaptureWindowController *overlay = mController->mActiveWindowController();
    if (!overlay)
        return;
    for (uint32_t number : overlay->screenNumbers())
        overlay->screenWindow(number)->selectionView()->update();
}

// ---- Ending

void RKFullScreenCapture::capture()
{
    activateFrontMostApp();
    resetCaptureProcess();
    mController->playClickSoundForCapture();
    mController->flashScreenForCapture();
    QThread::usleep(333333);

    const RKMultipleScreenCapture grabber(mMultipleScreenUtility.windowServer());
    const auto &server = mMultipleScreenUtility.windowServer();
    QList<uint32_t> displays = mDisplayIndexesToCapture;
    if (displays.isEmpty() && server)
        displays.append(server->mainDisplay().displayID);
    mUnionRect = QRectF();
    for (uint32_t display : displays) {
        const QRectF bounds = server ? server->display(display).bounds : QRectF();
        mUnionRect = mUnionRect.isEmpty() ? bounds : mUnionRect.united(bounds);
    }
    if (mDisplayIndexesToCapture.isEmpty())
        mUnionRect = mMultipleScreenUtility.mainDisplayFrame();

    const double ratio = server ? server->devicePixelRatio() : 1.0;
    const bool withCursor = RKCPropertiesHandler::sharedPropertyHandler()->boolForKey(kCaptureMousePointer);
    QImage picture;
    // One display that is the whole picture: its grab is the picture, without a copy into another one.
    if (displays.size() == 1 && server && server->display(displays.first()).bounds == mUnionRect)
        picture = grabber.getNSImageForDisplay(displays.first(), mUnionRect, withCursor);
    if (picture.isNull()) {
        picture = QImage((mUnionRect.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent); // the gaps between displays stay clear
        QPainter painter(&picture);
        painter.translate(-mUnionRect.topLeft());
        for (uint32_t display : displays) {
            const QRectF bounds = server ? server->display(display).bounds : QRectF();
            const QImage part = grabber.getNSImageForDisplay(display, bounds, withCursor);
            if (!part.isNull())
                painter.drawImage(bounds, part);
        }
    }
    const float scale = float(ratio);
    // Without any display there is no picture: the delivery says so with no result at all.
    QVariantList results;
    if (!picture.isNull())
        results.append(QVariantMap{{kImageScale, scale}, {kCapturedImage, picture}});
    mController->getCapturedImageList(results);
    emptySelection();
    endCaptureState();
    showAppWindow();
}

void RKFullScreenCapture::cancel()
{
    mController->exitCaptureProcess();
    emptySelection();
    mController->captureDidCancelled();
    RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kStillCaptureStatus);
}

void RKFullScreenCapture::resetCaptureProcess()
{
    RKCaptureWindowController *overlay = mController->mActiveWindowController();
    if (!overlay || !overlay->isVisible())
        return;
    if (mCaptureCommandPanel) {
        mCaptureCommandPanel->closeAnimated(true);
        mCaptureCommandPanel->closeAnimated(false);
    }
    mPendingObject.reset();
    mCurrentDisplayId = -1;
    closeInfoPanelAndResetCursor();
    overlay->disableMouseMovedEvents();
    overlay->orderOut();
    mController->setMActiveWindowController(nullptr);
}

void RKFullScreenCapture::resetProcess()
{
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
    mController->getActiveUndoManager()->removeAllActions();
}

void RKFullScreenCapture::endCaptureState()
{
    RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kStillCaptureStatus);
}
