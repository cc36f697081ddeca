#include "Helper/RKMenuCapture.h"

#include "Engine/RKEvent.h"
#include "Engine/RKSelectionView.h"
#include "Engine/Tools/NSBezierPath_Clipping.h"
#include "Global Declarations/RKAppStatus.h"
#include "Helper/HelperLogging.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKCaptureController.h"
#include "Helper/RKCaptureViewLayer.h"
#include "Helper/RKCaptureWindowController.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKMultipleScreenCapture.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/WindowServer/InputMonitor.h"
#include "Platform/WindowServer/WindowLevels.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace {

constexpr uint16_t kKeypadEnterKeyCode = 76;
constexpr uint16_t kZKeyCode = 6;
// The level some programs give their menus besides the pop-up menu level.
constexpr int32_t kOtherMenuWindowLevel = 23;

} // namespace

RKMenuCapture::RKMenuCapture(RKCaptureController *controller) : mController(controller), mCursorManager(this)
{
}

RKMenuCapture::~RKMenuCapture() = default;

void RKMenuCapture::listenForEscapeWhileArmed()
{
    if (mArmedKeys)
        return;
    mArmedKeys = platform::InputMonitor::create();
    if (!mArmedKeys)
        return;
    constexpr uint32_t kEscapeKeysym = 0xff1b;
    mArmedKeys->setHandler([this](const platform::InputEvent &event) {
        if (mState == 0 && event.type == platform::InputEvent::Type::KeyDown && event.keysym == kEscapeKeysym)
            cancel();
    });
}

void RKMenuCapture::stopListeningForEscape()
{
    // Often from inside the monitor's own delivery (the Escape itself): it goes once that has returned.
    if (mArmedKeys)
        mArmedKeys.release()->deleteLater();
}

bool RKMenuCapture::answers(Operation operation) const
{
    switch (operation) {
    case Operation::Cancel:
    case Operation::Capture:
    case Operation::UndoCaptureSelection:
    case Operation::ContinueCapture:
        return true;
    default:
        return false;
    }
}

QWidget *RKMenuCapture::getView() const
{
    RKCaptureWindowController *overlay = mController->mActiveWindowController();
    return overlay ? overlay->selectionView() : nullptr;
}

// Arming

void RKMenuCapture::performCaptureForMode(int32_t)
{
    mMenuOrigin = QPointF(0, 0);
    mController->animateMenuCapturePanel();
    listenForEscapeWhileArmed();
}

void RKMenuCapture::continueCapture()
{
    // The user now opens a menu in any program; X has no file manager that must be brought forward for
    // that, so the helper simply leaves the focus where it is.
}

void RKMenuCapture::executeAction()
{
    if (mMenuDict.isEmpty())
        captureMenu();
}

// Finding the menus

void RKMenuCapture::detectMenuWindows()
{
    mMenuDict.clear();
    const std::shared_ptr<platform::WindowServer> &server = mMultipleScreenUtility.windowServer();
    if (!server)
        return;
    const double mainHeight = mMultipleScreenUtility.mainDisplayFrame().height();
    for (const platform::WindowInfo &window : server->windowList(platform::kWindowListOptionOnScreenOnly)) {
        if (window.layer != platform::kPopUpMenuWindowLevel && window.layer != kOtherMenuWindowLevel)
            continue;
        const QRectF b = window.bounds;
        mMenuDict.insert(QString::number(window.windowNumber),
                         QRectF(b.x(), mainHeight - b.y() - b.height(), b.width(), b.height()));
    }
}

QRectF RKMenuCapture::menuUnion() const
{
    QRectF united;
    for (const QRectF &rect : mMenuDict)
        united = united.isNull() ? rect : united.united(rect);
    return united;
}

void RKMenuCapture::captureMenu()
{
    detectMenuWindows();
    RKAppStatus *status = RKAppStatus::appStatus();
    if (mMenuDict.isEmpty()) {
        platform::NotificationCenter::defaultCenter().post(kAppStatusChangeNotification, this,
                                                           {{kResetAppStatus, 2}});
        status->resetAppStatus(RKAppStatus::kStillCaptureStatus);
        // Nothing to capture ends the capture for the main application too, which hid its windows for
        // it (a menu capture chosen from the tray finds the tray's menu closed): it shows them again
        // instead of waiting for a picture that never comes. The tool stays armed for the next key.
        mController->captureDidCancelled();
        return;
    }
    // X has no menu bar whose highlighted title could join the picture: only the menu windows are taken.
    // The picture is frozen before the overlay comes up, which X would otherwise photograph.
    mBackgroundImage = getbackgroundImageOfSize(mMultipleScreenUtility.unionRectInGlobalCoordinates());
    // A menu of our own (the status menu) closes at once, so the overlay can take the input.
    while (QWidget *popup = QApplication::activePopupWidget()) {
        if (!popup->close())
            break;
    }
    doInitialSettings();
    redisplay();
    platform::BezierPath outline;
    for (const QRectF &rect : mMenuDict) {
        const platform::BezierPath piece = platform::BezierPath::bezierPathWithRect(rect);
        outline = outline.isEmpty() ? piece : NSBezierPath_Clipping::pathFromUnionWithPath(outline, piece);
    }
    mShapePath = outline;
    if (RKCaptureWindowController *overlay = mController->mActiveWindowController())
        overlay->enableMouseMovedEvents();
    mCursorManager.setToolCursor();
    QTimer::singleShot(200, qApp, [this] {
        if (mState == 1)
            mCursorManager.setToolCursor();
    });
    mController->startAnimationTimer();
    // Another program's open menu keeps the keyboard and the pointer, so neither Return nor a click
    // would ever reach the overlay: the menus are taken from the frozen picture at once.
    if (RKCaptureWindowController *overlay = mController->mActiveWindowController();
        overlay && !overlay->holdsInput()) {
        qCInfo(lcHelper) << "another program holds the input: the open menus are taken at once";
        capture();
    }
}

void RKMenuCapture::doInitialSettings()
{
    RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kStillCaptureStatus);
    mPhase = 0.0;
    mShapePath.reset();
    RKCaptureWindowController *overlay = mController->selectionWindow();
    overlay->loadViewForScreen();
    overlay->makeKeyAndOrderFront();
    mState = 1;
}

QImage RKMenuCapture::getbackgroundImageOfSize(const QRectF &unionRect) const
{
    uint32_t displays[8] = {};
    uint32_t count = 0;
    if (mMultipleScreenUtility.getAttachedDisplays(displays, &count) !=
            RKMultipleScreenCaptureUtility::kDisplayErrorSuccess ||
        unionRect.isEmpty())
        return QImage();
    const std::shared_ptr<platform::WindowServer> &server = mMultipleScreenUtility.windowServer();
    const double ratio = server ? server->devicePixelRatio() : 1.0;
    QImage picture((unionRect.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    const bool withCursor =
        RKCPropertiesHandler::sharedPropertyHandler()->integerForKey(kCaptureMousePointer) != 0;
    const RKMultipleScreenCapture grabber(server);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(-unionRect.topLeft());
    for (uint32_t index = 0; index < count; ++index) {
        const platform::DisplayInfo display = server->display(displays[index]);
        painter.drawImage(display.bounds,
                          grabber.getNSImageForDisplay(display.displayID, display.bounds, withCursor));
        if (display.inMirrorSet)
            break;
    }
    return picture;
}

// The overlay

void RKMenuCapture::redisplay()
{
    if (RKCaptureWindowController *overlay = mController->mActiveWindowController()) {
        if (RKCaptureViewLayer *layer = overlay->viewLayer())
            layer->invalidateRect(mMultipleScreenUtility.unionDisplayRect());
    }
}

void RKMenuCapture::drawObjects(const QRectF &, RKSelectionView *, platform::GraphicsContext &context)
{
    if (mBackgroundImage.isNull())
        return;
    const QRectF frame = mMultipleScreenUtility.unionDisplayRect();
    context.drawImage(mBackgroundImage, frame);
    if (!mShapePath)
        return;
    context.saveGraphicsState();
    context.setShouldAntialias(false);
    // Dark outside the menus: the frame with the outline cut out of it.
    platform::BezierPath dimming = platform::BezierPath::bezierPathWithRect(frame);
    dimming.appendBezierPath(*mShapePath);
    dimming.setWindingRule(platform::WindingRule::EvenOdd);
    context.setFillColor(platform::Color::colorWithCalibratedRed(0, 0, 0, 0.5));
    context.fillPath(dimming);
    platform::BezierPath outline = *mShapePath;
    outline.setLineWidth(1.0);
    context.setStrokeColor(platform::Color::colorWithCalibratedWhite(1.0, 1.0));
    context.strokePath(outline);
    outline.setLineDash({4.0, 4.0}, mPhase);
    context.setStrokeColor(platform::Color::blackColor());
    context.strokePath(outline);
    context.setShouldAntialias(true);
    context.restoreGraphicsState();
}

void RKMenuCapture::setPhaseValue()
{
    mPhase += 1.0;
    if (mPhase > 7.0)
        mPhase = 0.0;
    if (mShapePath) {
        if (RKCaptureWindowController *overlay = mController->mActiveWindowController()) {
            if (RKCaptureViewLayer *layer = overlay->viewLayer())
                layer->invalidateRect(mShapePath->bounds().adjusted(-2, -2, 2, 2));
        }
    }
}

QRectF RKMenuCapture::cursorRectangle() const
{
    if (!mShapePath || mShapePath->isEmpty())
        return QRectF(0, 0, 0, 0);
    // The overlay's views work in screen space, so the outline's bounds need no shift.
    return mShapePath->bounds();
}

std::optional<QCursor> RKMenuCapture::cursor() const
{
    const QRectF area = cursorRectangle();
    if (area == QRectF(0, 0, 0, 0))
        return QCursor(Qt::ArrowCursor);
    return RKCursorController::cursorWithImageNamed(QStringLiteral("Capture_cursor"), QPoint(16, 16),
                                                    Qt::CrossCursor);
}

void RKMenuCapture::getToolCursor()
{
    mCursorManager.setActiveToolCursor(cursor());
    mCursorManager.setActiveCursorRectangle(cursorRectangle());
}

// Keys and the mouse

void RKMenuCapture::keyDown(const RKEvent &event)
{
    switch (event.keyCode()) {
    case kReturnKeyCode:
    case kKeypadEnterKeyCode:
        capture();
        return;
    case kEscapeKeyCode:
        cancel();
        return;
    case kZKeyCode:
        if (event.hasModifier(kCommandKeyMask) && !mMenuDict.isEmpty())
            undoHighlighting();
        return;
    default:
        return;
    }
}

void RKMenuCapture::mouseDown(const RKEvent &event)
{
    // The overlay's events are in screen space, as the outline is.
    if (mShapePath && mShapePath->containsPoint(event.locationInWindow()))
        capture();
}

// Capturing and ending

void RKMenuCapture::doActualCapture()
{
    const QRectF united = menuUnion();
    QVariantList results;
    if (!mShapePath || united.isEmpty() || mBackgroundImage.isNull()) {
        mController->getCapturedImageList(results);
        return;
    }
    const QRect bounds = united.toAlignedRect();
    const double ratio = mBackgroundImage.devicePixelRatio();
    QImage picture((QSizeF(bounds.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        platform::GraphicsContext context(&picture);
        context.translate(-bounds.x(), -bounds.y());
        context.clipToPath(*mShapePath);
        context.drawImage(mBackgroundImage, mMultipleScreenUtility.unionDisplayRect());
    }
    QVariantMap result;
    result.insert(kCapturedImage, picture);
    result.insert(kImageScale, float(1.0));
    results.append(result);
    mController->getCapturedImageList(results);
}

void RKMenuCapture::capture()
{
    if (mState != 1)
        return;
    doActualCapture();
    mController->playClickSoundForCapture();
    mController->flashScreenForCapture([this] {
        mController->exitCaptureProcess();
        mController->showAllWindow();
    });
}

void RKMenuCapture::cancel()
{
    mController->exitCaptureProcess();
    mController->captureDidCancelled();
}

void RKMenuCapture::resetProcess()
{
    // Another capture takes over: an armed menu capture no longer listens for its Escape.
    stopListeningForEscape();
    if (mState == 1)
        resetMenuCapture();
}

void RKMenuCapture::resetCaptureProcess()
{
    resetMenuCapture();
}

void RKMenuCapture::undoHighlighting()
{
    mShapePath.reset();
    mCursorManager.setToolCursor();
    mController->stopAnimationTimer();
    mState = 0;
    mMenuDict.clear();
    mBackgroundImage = QImage();
    if (RKCaptureWindowController *overlay = mController->mActiveWindowController()) {
        if (overlay->isVisible())
            overlay->orderOut();
    }
    mController->setMActiveWindowController(nullptr);
}

void RKMenuCapture::resetMenuCapture()
{
    stopListeningForEscape();
    undoHighlighting();
    RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kStillCaptureStatus);
}
