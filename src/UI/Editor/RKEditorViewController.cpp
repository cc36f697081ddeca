#include "UI/Editor/RKEditorViewController.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineKeys.h"
#include "Engine/RKEvent.h"
#include "Global Declarations/QuartzUtilities.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "UI/Editor/RKEditorContentView.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKMainUIControllerProtocol.h"
#include "UI/Editor/RKZoomNotifications.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QThread>
#include <QWidget>
#include <QWindow>

RKEditorViewController::RKEditorViewController(QObject *parent) : QObject(parent)
{
    buildContextualMenus();
    observeNotifications();
    // A shape's text opened with nothing typed yet keeps the history closed: once the person turns to
    // another window (the colour window, a menu), the shape is what they work on, and its changes are
    // steps to undo.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
            const QWidget *window = mainWindow();
            // A menu opened over the window leaves the edit as it is: its commands ask for themselves.
            if (focused && window && focused != window->windowHandle() && focused->type() != Qt::Popup)
                closeEmptyTextEdit();
        });
}

RKEditorViewController::~RKEditorViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // A content view no window took is the controller's own.
    if (mContentView && !mContentView->parentWidget())
        delete mContentView.data();
    for (QMenu *menu : {mSingleAnnotationCM, mMultipleAnnotationCM, mCanvasCM, mWorkbenchCM})
        delete menu;
}

void RKEditorViewController::observeNotifications()
{
    auto &center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        kCanvasResizedNotificationKey, nullptr,
        [this](const platform::Notification &) { handleCanvasSizeChange(); }, this);
    center.addObserver(
        KDocumentIsSavedNotification, nullptr,
        [this](const platform::Notification &notification) {
            // Saves finish on workers; the window is named on the main thread.
            const auto *document = static_cast<const RKDocument *>(notification.object);
            QMetaObject::invokeMethod(
                this,
                [this, document] {
                    const auto active = RKEngine::sharedEngine()->getActiveDocument();
                    if (active.get() == document)
                        documentIsSaved(active.get());
                },
                Qt::QueuedConnection);
        },
        this);
    // The main window announces modifier changes (and keeps them from its views); the canvas forwards
    // them itself only where no such window takes them first.
    center.addObserver(
        kFlagsDidSetEventNotification, nullptr,
        [this](const platform::Notification &notification) {
            if (!notification.object || notification.object != mainWindow())
                return;
            const QVariant event = notification.userInfo.value(kEvent);
            if (event.canConvert<RKEvent>())
                flagsChanged(event.value<RKEvent>());
        },
        this);
    center.addObserver(
        kSaveDocumentPropertiesNotification, nullptr,
        [this](const platform::Notification &notification) {
            // Only the main thread may read the scroll bars; a save from a worker keeps the ratio stored
            // at the last frame change.
            if (QThread::currentThread() != thread())
                return;
            const auto active = RKEngine::sharedEngine()->getActiveDocument();
            if (active && active.get() == notification.object)
                updateScrollPointRatioOfActiveDocument();
        },
        this);
}

void RKEditorViewController::setEditorView(RKEditorView *view)
{
    mEditorView = view;
    RKEngine::sharedEngine()->setView(view);
}

RKEvent RKEditorViewController::inImageCoordinates(const RKEvent &event) const
{
    RKEvent converted = event;
    if (mEditorView)
        converted.setLocationInWindow(mEditorView->convertPointToImageCoordinate(event.locationInWindow()));
    return converted;
}

void RKEditorViewController::mouseDown(const RKEvent &event)
{
    RKEngine::sharedEngine()->mouseDown(inImageCoordinates(event));
    if (mMainUIController)
        mMainUIController->deselectOtherDocumentsExceptActiveDocument();
}

void RKEditorViewController::mouseDragged(const RKEvent &event)
{
    RKEngine::sharedEngine()->mouseDragged(inImageCoordinates(event));
}

void RKEditorViewController::mouseUp(const RKEvent &event)
{
    RKEngine::sharedEngine()->mouseUp(inImageCoordinates(event));
}

void RKEditorViewController::mouseMoved(const RKEvent &event)
{
    RKEngine::sharedEngine()->mouseMoved(inImageCoordinates(event));
}

void RKEditorViewController::keyDown(const RKEvent &event)
{
    RKEngine::sharedEngine()->keyDown(event);
}

void RKEditorViewController::keyUp(const RKEvent &event)
{
    RKEngine::sharedEngine()->keyUp(event);
}

void RKEditorViewController::flagsChanged(const RKEvent &event)
{
    RKEngine::sharedEngine()->flagsChanged(event);
}

void RKEditorViewController::windowDidResignKey()
{
    QPointF location;
    if (mEditorView)
        location = mEditorView->viewPointFromWidget(mEditorView->mapFromGlobal(QCursor::pos()));
    RKEngine::sharedEngine()->flagsChanged(RKEvent(RKEvent::Type::MouseMoved, location, 0, 0));
}

void RKEditorViewController::drawRect(const QRectF &rect, platform::GraphicsContext &context)
{
    RKEngine *engine = RKEngine::sharedEngine();
    engine->drawRect(rect, context);
    const double scale = mImageScaleFactor / 100.0;
    if (!engine->documentPinned() || scale == 0.0)
        return;
    // The pin keeps its screen size on the top edge's centre, whatever the zoom.
    const QImage pin = GetCGImageNamed(QStringLiteral("pushpin"));
    if (pin.isNull())
        return;
    const QRectF canvas = engine->getCanvasBounds();
    context.saveGraphicsState();
    context.translate(canvas.x() + canvas.width() / 2.0, canvas.y() + canvas.height());
    context.scale(1.0 / scale, 1.0 / scale);
    const QRectF place =
        QRectF(-pin.width() / 2.0, -pin.height() / 2.0, pin.width(), pin.height()).toAlignedRect();
    context.drawImage(pin, place);
    context.restoreGraphicsState();
}

void RKEditorViewController::refreshEditorView()
{
    if (mEditorView)
        mEditorView->update();
}

void RKEditorViewController::resetCursor(bool enabled)
{
    RKCursorController *cursors = RKEngine::sharedEngine()->cursorManager();
    if (!cursors)
        return;
    if (enabled) {
        cursors->setAsCurrentCursor();
    } else {
        cursors->setCurrentCursor(QCursor(Qt::ArrowCursor));
        cursors->updateCursor();
    }
}

void RKEditorViewController::setImageScaleFactor(double percent)
{
    if (percent <= 0)
        return;
    mImageScaleFactor = percent;
    platform::NotificationCenter::defaultCenter().post(kZoomValuesDidChange, this,
                                                       {{kZoomFactorKey, float(percent)}});
}
