// What the area and window capture shows beside the pointer: the active area with its command panel, the
// coordinates and keyboard-tips panels, the magnifier, and the cursor.
#include "Capture/RKCaptureShapeCreator.h"
#include "Capture/RKCaptureShapeObject.h"
#include "Engine/RKDragger.h"
#include "Engine/RKEvent.h"
#include "Engine/RKResizer.h"
#include "Engine/RKRotator.h"
#include "Helper/RKCaptureController.h"
#include "Helper/RKCapturePropertiesHandler.h"
#include "Helper/RKCaptureSelectionHandler.h"
#include "Helper/RKCaptureWindow.h"
#include "Helper/RKCaptureWindowController.h"
#include "Helper/RKCapture_PanelHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKMagnifierView.h"
#include "Helper/RKSelectCaptureController.h"
#include "Helper/RKWindow.h"
#include "Helper/RKWindowShapeObjectCreator.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKKeyNames.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

// The hint names the key as this desktop does.
QString objectCaptureHint()
{
    return QStringLiteral("Press and hold \"%1\" to switch to Object Capture Mode")
        .arg(RKKeyNames::shownShortcut(RKKeyNames::stringForModifiers(RKKeyNames::kOptionKeyMask),
                                       RKKeyNames::KeyPlace::GlobalHotKey));
}
// The hint stays up for 3000 ms, then closeHelpPanel waits another 1000 ms before it closes the
// panel, so it is visible for about 4 s in all.
constexpr int kHelpPanelShownMilliseconds = 3000;
constexpr int kHelpPanelCloseMilliseconds = 1000;

template <class T> bool is(const std::shared_ptr<RKEventHandler> &handler)
{
    return handler && dynamic_cast<T *>(handler.get()) != nullptr;
}

} // namespace

// Active object and command panel

void RKSelectCaptureController::setActiveCaptureObject(const std::shared_ptr<RKCaptureShapeObject> &object,
                                                       bool animated)
{
    // The active area carries the closed flag, and handleCloseEvent accepts a press on the close
    // button only with that flag on. The flag is taken from the old area before the new one gets
    // it. A null object leaves no area active.
    if (object) {
        bool created = false;
        if (!mCaptureCommandPanel) {
            mCaptureCommandPanel = std::make_unique<RKCaptureCommandPanel>();
            mCaptureCommandPanel->setCommandPanelType(1);
            mCaptureCommandPanel->setScreenUtility(&mMultipleScreenUtility);
            mCaptureCommandPanel->setDelegate(this);
            mCaptureCommandPanel->setDatasource(this);
            created = true;
        }
        // Pointer moves call this again and again with the same area; the test keeps the panel
        // from being shown anew each time.
        if (object != mActiveCaptureObject) {
            if (mActiveCaptureObject)
                mActiveCaptureObject->setIsClosed(false);
            mActiveCaptureObject = object;
            mCaptureCommandPanel->showOnCaptureAreaObject(object, true);
            object->setIsClosed(true);
        }
        // Done once, on creation, so that the window creator does not take the command panel
        // itself for a window to capture.
        if (created && mWindowObjectCreator)
            mWindowObjectCreator->addExcludedWindowId(mCaptureCommandPanel->windowNumber());
        return;
    }
    if (mActiveCaptureObject)
        mActiveCaptureObject->setIsClosed(false);
    mActiveCaptureObject.reset();
    // The pointer on its way to a button keeps the panel.
    if (mCaptureCommandPanel && !mCaptureCommandPanel->containsPoint(mMousePoint))
        mCaptureCommandPanel->closeAnimated(animated);
}

// Each pass settles the active area first, then the panels, then the cursor, because the later
// steps read the active area that the first one sets.
void RKSelectCaptureController::handleMouseEvent(const RKEvent &event)
{
    if (!mObjectContainer)
        return;
    const QPointF point = convertPointFromWindow(event.locationInWindow());
    const QPointF screen = locationForEvent(event);
    const std::shared_ptr<RKCaptureShapeObject> under = captureShapeObjectUnderMousePoint(point, 0);
    const int32_t code = under ? under->hitTest(point) : 0;
    const RKEvent::Type type = event.type();
    // Other event types, drags among them, leave the active area as it is. A press clears it,
    // while a move or release activates the area under the pointer or, with none there, clears it.
    // When the press hit the close button, the area is already removed, and the container is
    // tested again before the code below goes on.
    if (type == RKEvent::Type::LeftMouseDown || type == RKEvent::Type::LeftMouseUp ||
        type == RKEvent::Type::MouseMoved) {
        if (!handleCloseEvent(event, under))
            setActiveCaptureObject(type == RKEvent::Type::LeftMouseDown ? nullptr : under, true);
        else if (!mObjectContainer)
            return;
    }

    if (mPanelHandler || mObjectContainer) {
        const std::shared_ptr<RKEventHandler> current = currentHandler();
        const bool drawing = isCreator(current) && pendingObjectOf(current);
        if ((under && code != kHitResizeKnob && !drawing) || is<RKRotator>(current) ||
            is<RKDragger>(current)) {
            if (mPanelHandler)
                mPanelHandler->closeCoordinatesPanel();
        } else if (mCaptureSelectionType == 1) {
            // The window creator's pending object goes before the active area. If both are null,
            // the panel falls back to the pointer's coordinates, because a size needs an object.
            std::shared_ptr<RKDrawableObject> object =
                mWindowObjectCreator ? mWindowObjectCreator->pendingObject() : nullptr;
            if (!object)
                object = mActiveCaptureObject;
            showCaptureInfoPanelAtLocation(screen, true, object);
        } else {
            const bool sizing = code == kHitResizeKnob || is<RKResizer>(current);
            std::shared_ptr<RKDrawableObject> object = under;
            // A resize or a drawing can take the pointer off the area, so with nothing under it
            // the size comes from the pending object or the first selected one.
            if ((sizing || drawing) && !under) {
                object = drawing ? pendingObjectOf(current)
                                 : (getSelectedObjects().isEmpty() ? nullptr : getSelectedObjects().first());
            }
            showCaptureInfoPanelAtLocation(screen, sizing || drawing, object);
        }
    }
    setToolCursorForMouseLocation(point);
}

// The result is true only when a press hit the close button of an area whose closed flag is on,
// and the area has then been removed. handleMouseEvent skips setActiveCaptureObject in that case.
bool RKSelectCaptureController::handleCloseEvent(const RKEvent &event,
                                                 const std::shared_ptr<RKCaptureShapeObject> &object)
{
    if (!object || event.type() != RKEvent::Type::LeftMouseDown || !object->isClosed())
        return false;
    if (object->hitTest(convertPointFromWindow(event.locationInWindow())) != kHitCloseButton)
        return false;
    removeObject(object);
    return true;
}

// Information panels

void RKSelectCaptureController::setupCaptureInfoPanels()
{
    // The panel handler is shared through mController: an existing one is adopted, otherwise a new
    // one is made and handed over. The tooltip place and the intersection area are reset only when
    // this controller takes the handler.
    if (!mPanelHandler) {
        mPanelHandler = mController->getPanelHandler();
        if (!mPanelHandler) {
            mPanelHandler = std::make_shared<RKCapture_PanelHandler>();
            mController->setPanelHandler(mPanelHandler);
        }
        mPanelHandler->setKeyboardTooltipLocation(0);
        mPanelHandler->resetIntersectionArea();
    }
    mPanelHandler->setToolTipWithString(QString());
    setHelpPanelInfo();
}

void RKSelectCaptureController::showCaptureInfoPanelAtLocation(
    QPointF location, bool isSize, const std::shared_ptr<RKDrawableObject> &object)
{
    // Must be read before setupCaptureInfoPanels, which fills mPanelHandler; read later it would
    // be false and the panel windows would not be excluded below.
    const bool first = !mPanelHandler;
    setupCaptureInfoPanels();
    // The size is that of the transformed path's bounding box. Without an object the global
    // position is shown, whatever isSize says.
    if (isSize && object) {
        const QRectF bounds = object->transformedPath().bounds();
        mPanelHandler->setCoordinatesPanelAtLocation(location, bounds.width(), bounds.height(), true);
    } else {
        const QPointF global = convertPointToGlobalCoordinates(location);
        mPanelHandler->setCoordinatesPanelAtLocation(location, global.x(), global.y(), false);
    }
    mPanelHandler->showCoordinatesPanel();

    // In mode 3 or selection type 1 the tip is put up once, for 3 s. Otherwise it depends on the
    // stored hint flag: once that is set, the tip is shown on each call and placed by the pointer;
    // until then the hint is put up once, for 3 s.
    if (mCaptureMode == 3 || mCaptureSelectionType == 1) {
        if (!isObjectCaptureHelpDisplayed) {
            isObjectCaptureHelpDisplayed = true;
            mPanelHandler->showToolTipPanel();
            // The handler is the timer's context object, so the callback does not run if the
            // handler is destroyed within the 3 s.
            QTimer::singleShot(kHelpPanelShownMilliseconds, mPanelHandler.get(),
                               [this] { closeHelpPanel(); });
        }
    } else if (isObjectCaptureInfoPanelEnabled()) {
        mPanelHandler->showToolTipPanel();
        mPanelHandler->setToolTipForCaptureAtLocation(location);
    } else if (!isObjectCaptureInfoDisplayed) {
        isObjectCaptureInfoDisplayed = true;
        mPanelHandler->showToolTipPanel();
        mPanelHandler->toolTipPanel()->raise();
        QTimer::singleShot(kHelpPanelShownMilliseconds, mPanelHandler.get(), [this] { closeHelpPanel(); });
    }
    // Both panels show near the pointer or over the desktop, so their windows are excluded on the
    // first call to keep the window creator from offering them as capture targets.
    if (first && mWindowObjectCreator) {
        mWindowObjectCreator->addExcludedWindowId(uint32_t(mPanelHandler->coordinatesPanel()->winId()));
        mWindowObjectCreator->addExcludedWindowId(uint32_t(mPanelHandler->toolTipPanel()->winId()));
    }
    setShowsMagnifier(true, !first);
}

void RKSelectCaptureController::closeCaptureInfoPanel()
{
    if (!mPanelHandler)
        return;
    mPanelHandler->closeToolTipPanel();
    mPanelHandler->closeCoordinatesPanel();
}

// Besides building the text, this sets the creator's shape type for the mode. setHelpPanelInfo
// relies on that even when it shows another text.
QString RKSelectCaptureController::tooltipString()
{
    QString magnifier;
    if (isMagnifierSupported()) {
        magnifier = platform::localized(QStringLiteral("MAGNIFIER_TOOPTIP"));
        // The word names what a switch would do, not the present state: with the magnifier on,
        // "%@" becomes the localized "OFF".
        const QString state =
            platform::localized(isMagnifierSupportEnabled() ? QStringLiteral("OFF") : QStringLiteral("ON"));
        magnifier.replace(QStringLiteral("%@"), state);
    }
    QString shape;
    int32_t shapeType = kShapeRectangle;
    if (mCaptureMode == 3 || mCaptureSelectionType == 1) {
        shape = platform::localized(QStringLiteral("OBJECT_CAPTURE_TOOLTIP"));
        shapeType = 8;
    } else if (mCaptureMode == 2) {
        shape = platform::localized(QStringLiteral("CIRCLE_CAPTURE_TOOLTIP"));
        shapeType = kShapeEllipse;
    } else if (mCaptureMode == 4) {
        shape = platform::localized(QStringLiteral("POLYGON_CAPTURE_TOOLTIP"));
        shapeType = kShapePolygon;
    } else if (mCaptureMode == 5) {
        shape = platform::localized(QStringLiteral("FREEHAND_CAPTURE_TOOLTIP"));
        shapeType = kShapeFreehand;
    } else {
        shape = platform::localized(QStringLiteral("RECTANGLE_CAPTURE_TOOLTIP"));
    }
    if (mCreatorPropertyHandler)
        mCreatorPropertyHandler->setShapeType(shapeType);
    // The magnifier is supported only in mode 1, so the two-line text can occur only with the
    // rectangle tip.
    if (!shape.isEmpty() && !magnifier.isEmpty())
        return shape + QLatin1Char('\n') + magnifier;
    return shape;
}

void RKSelectCaptureController::setHelpPanelInfo()
{
    const QString text = isObjectCaptureInfoPanelEnabled() ? tooltipString() : objectCaptureHint();
    if (!isObjectCaptureInfoPanelEnabled())
        tooltipString(); // the shape type follows the mode all the same
    if (!mPanelHandler)
        return;
    // The text is measured in a 600 by 400 box and 20 is added to width and height: a text of 300
    // by 40 gives a panel of 320 by 60.
    const QFontMetricsF metrics(RKCaptureController::font());
    const QSizeF size =
        metrics.boundingRect(QRectF(0, 0, 600, 400), Qt::AlignLeft, text).size() + QSizeF(20, 20);
    const QRectF old = mPanelHandler->toolTipPanelFrame();
    QRectF frame;
    if (mCaptureMode == 3 || mCaptureSelectionType == 1 || !isObjectCaptureInfoPanelEnabled()) {
        const QRectF main = mMultipleScreenUtility.mainDisplayFrame();
        frame = QRectF(
            QPointF(main.x() + main.width() / 2 - size.width() / 2, main.height() / 2 - size.height() / 2),
            size);
    } else {
        // The edge at y + height stays put when the text changes size: an old frame at y 100 with
        // height 60 and a new height of 40 give y 120, and both end at 160.
        frame = QRectF(QPointF(old.x(), old.y() + old.height() - size.height()), size);
    }
    mPanelHandler->setToolTipPanelFrame(frame);
    mPanelHandler->setToolTipWithString(text);
    mPanelHandler->setKeyboardTooltipLocation(0);
}

void RKSelectCaptureController::closeHelpPanel()
{
    if (!mPanelHandler)
        return;
    // The text fades for 2 s; once it has faded the hint has been seen and never comes back.
    const std::weak_ptr<RKCapture_PanelHandler> handler = mPanelHandler;
    // This fires after the panel has been closed at 1 s. If the handler is destroyed before the 2
    // s are up, the flag is not written and the hint can appear again at a later capture.
    QTimer::singleShot(2000, mPanelHandler.get(), [this] {
        if (!isObjectCaptureInfoPanelEnabled())
            objectCaptureInfoPanelEnable();
    });
    // The weak pointer keeps the waiting timer from holding the handler alive.
    QTimer::singleShot(kHelpPanelCloseMilliseconds, mPanelHandler.get(), [handler] {
        if (const auto panels = handler.lock())
            panels->closeToolTipPanel();
    });
}

void RKSelectCaptureController::objectCaptureInfoPanelEnable()
{
    platform::UserDefaults::standardUserDefaults().setObject(true, kObjectCaptureHintShown);
}

// While this is false, setHelpPanelInfo shows the Object Capture hint; once the hint has been
// seen, it shows the tips of the current mode.
bool RKSelectCaptureController::isObjectCaptureInfoPanelEnabled() const
{
    return platform::UserDefaults::standardUserDefaults().boolForKey(kObjectCaptureHintShown);
}

// Cursor

void RKSelectCaptureController::setToolCursorForMouseLocation(QPointF point)
{
    // The first matching branch wins. The close button and the command panel come before the
    // area's own cursor, so that the arrow shows over them. If no branch matches, an empty
    // optional goes to the cursor manager.
    std::optional<QCursor> chosen;
    const QCursor arrow(Qt::ArrowCursor);
    if (mCaptureSelectionType == 1) {
        chosen = (mActiveCaptureObject && !(mWindowObjectCreator && mWindowObjectCreator->pendingObject()))
                     ? arrow
                     : RKCursorController::cursorWithImageNamed(QStringLiteral("Capture_cursor"),
                                                                QPoint(16, 16), Qt::CrossCursor);
    } else if (mActiveCaptureObject && mActiveCaptureObject->isClosed() &&
               mActiveCaptureObject->hitTest(point) == kHitCloseButton) {
        chosen = arrow;
    } else if (mCaptureCommandPanel && mCaptureCommandPanel->isVisible() &&
               mCaptureCommandPanel->containsPoint(point)) {
        chosen = arrow;
    } else if (mActiveCaptureObject && mActiveCaptureObject->isLocked()) {
        const auto under = captureShapeObjectUnderMousePoint(point, 1);
        chosen = under ? std::optional<QCursor>(under->cursorAtPoint(point))
                       : (mCaptureShapeCreator ? mCaptureShapeCreator->cursor() : std::nullopt);
    } else if (mActiveCaptureObject) {
        chosen =
            mActiveCaptureObject->hitTest(point) != 0 ? mActiveCaptureObject->cursorAtPoint(point) : arrow;
    } else if ((is<RKResizer>(currentHandler()) || is<RKRotator>(currentHandler()) ||
                is<RKDragger>(currentHandler())) &&
               !getSelectedObjects().isEmpty()) {
        // With no active area, a resize, rotation or drag under way keeps the cursor it has, so
        // the manager is not touched.
        return;
    } else if (mCaptureShapeCreator) {
        chosen = mCaptureShapeCreator->cursor();
    }
    mCursorManager->setActiveToolCursor(chosen);
    if (const auto current = currentHandler())
        mCursorManager->setActiveCursorRectangle(current->activeCursorRectangle());
    mCursorManager->updateCursor();
}

std::optional<QCursor> RKSelectCaptureController::cursor() const
{
    return mCursorManager->currentCursor();
}

std::optional<QCursor> RKSelectCaptureController::currentCursor() const
{
    return mCursorManager->currentCursor();
}

QRectF RKSelectCaptureController::activeCursorRectangle() const
{
    return QRectF();
}

// Magnifier

bool RKSelectCaptureController::isMagnifierSupported() const
{
    return mCaptureSelectionType != 1 && mCaptureMode == 1;
}

// RKSelectionRecordingBehavior reads and writes the same key, so switching the magnifier in one
// place switches it in the other.
bool RKSelectCaptureController::isMagnifierSupportEnabled() const
{
    return platform::UserDefaults::standardUserDefaults().boolForKey(kMagnifierEnabledState);
}

void RKSelectCaptureController::enableMagnifierSupport()
{
    // The setting is stored first because setShowsMagnifier reads it back and would otherwise turn
    // the request down.
    platform::UserDefaults::standardUserDefaults().setObject(true, kMagnifierEnabledState);
    setShowsMagnifier(true, true);
}

void RKSelectCaptureController::disableMagnifierSupport()
{
    if (!isMagnifierSupportEnabled())
        return;
    platform::UserDefaults::standardUserDefaults().setObject(false, kMagnifierEnabledState);
    setShowsMagnifier(false, true);
}

void RKSelectCaptureController::setShowsMagnifier(bool show, bool animated)
{
    // A request to show holds only if the setting is on and the mode supports the magnifier; a
    // refused one reaches the panel handler as a hide. The aim is set before the magnifier
    // appears, so it does not come up on an old point.
    show = show && isMagnifierSupportEnabled() && isMagnifierSupported();
    if (show)
        magnifyPoint(mMousePoint);
    if (mPanelHandler)
        mPanelHandler->setShowsMagnifier(show, animated);
}

void RKSelectCaptureController::magnifyPoint(QPointF point)
{
    if (!mPanelHandler)
        return;
    // Below the overlay: the magnifier shows the desktop, never the overlay or the panels.
    uint32_t target = 0;
    if (RKCaptureWindowController *overlay = mController->mActiveWindowController()) {
        for (uint32_t screen : overlay->screenNumbers()) {
            // The first window found serves as a fallback, and one whose frame holds the point
            // replaces it. With the point on the second of two screens, the loop takes the first
            // window, then the second. Without an overlay the target stays 0.
            const RKCaptureWindow *window = overlay->screenWindow(screen);
            if (window && (target == 0 || window->frame().contains(point)))
                target = uint32_t(window->captureWindow()->winId());
        }
    }
    RKMagnifierView *magnifier = mPanelHandler->magnifierView();
    magnifier->setTargetWindow(target);
    magnifier->setTargetPoint(modifiedMagnifierPoint(point));
    magnifier->update();
}

QPointF RKSelectCaptureController::modifiedMagnifierPoint(QPointF point) const
{
    // Turns the y axis round using the main display's height, whichever display the point is on:
    // at a height of 1080, a y of 200 becomes 880.
    return QPointF(point.x(), mMultipleScreenUtility.mainDisplayFrame().height() - point.y());
}
