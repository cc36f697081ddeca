/*
 * Runs still captures by handing requests, drawing, input events and button actions to one active
 * tool, chosen from a set created at start-up. Calls that make a tool act go through
 * withActiveTool, which turns an exception into a cancelled capture. When a tool delivers its
 * pictures, they are handed to the delegate for keeping while they are encoded here, and the
 * finished list follows. The controller also owns the overlay windows, the tick for the moving
 * selection outline, the flash and the menu capture's hint panel.
 */
#include "Helper/RKCaptureController.h"

#include "Global Declarations/RKAppStatus.h"
#include "Helper/HelperLogging.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKCaptureOptionsPanel.h"
#include "Helper/RKCaptureWindow.h"
#include "Helper/RKCaptureWindowController.h"
#include "Helper/RKCapture_PanelHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKPictureDraft.h"
#include "Helper/RKWindow.h"
#include "Platform/Audio/SoundPlayer.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/IPC/IpcSharedMemory.h"
#include "Platform/Imaging/ImageDestination.h"
#include "Platform/Imaging/ImagePixels.h"
#include "Platform/Imaging/ImageTypes.h"
#include "Platform/Imaging/PngEncoder.h"
#include "Preferences/RKKeyNames.h"
#include "Preferences/RKUserPreferences.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

#include <exception>
#include <future>

namespace {

// The tool list's action ids, by capture id.
const QMap<QString, QString> kCaptureIdToAction = {
    {kRectangleCapture, QStringLiteral("102")}, {kCircleCapture, QStringLiteral("102")},
    {kObjectCapture, QStringLiteral("103")},    {kFreehandCapture, QStringLiteral("102")},
    {kPolygonCapture, QStringLiteral("102")},   {kFullScreenCapture, QStringLiteral("101")},
    {kMenuCapture, QStringLiteral("104")},      {kWebCamCapture, QStringLiteral("105")},
};

// Compared with a tool's className, to tell whether the menu capture is already the active tool.
const QString kMenuCaptureToolClass = QStringLiteral("RKMenuCapture");
// How long the flash stays on the screen.
constexpr int kFlashMilliseconds = 200;

} // namespace

RKCaptureController *RKCaptureController::sharedController()
{
    // Never deleted, so timer callbacks that hold a plain pointer to the controller stay valid for
    // the life of the process.
    static RKCaptureController *const shared = new RKCaptureController;
    return shared;
}

RKCaptureController::RKCaptureController() : mCaptureIDs(kCaptureIdToAction)
{
    mPanel = std::make_unique<RKCaptureOptionsPanel>(QRect(0, 0, 240, 40));
    mFullScreenPanel = std::make_unique<RKCaptureOptionsPanel>(QRect(0, 0, 240, 40));
    mMenuCapturePanel = std::make_unique<RKCaptureOptionsPanel>(QRect(0, 0, 420, 48));
    mMenuCapturePanel->setMovableByWindowBackground(false);
    // A child of the panel, which frees it.
    mMenuCaptureTextField = new QLabel(mMenuCapturePanel.get());
    mMenuCaptureTextField->setFont(font());
    mMenuCaptureTextField->setAlignment(Qt::AlignCenter);
    mMenuCaptureTextField->setGeometry(mMenuCapturePanel->rect());
    mMenuCaptureTextField->setAutoFillBackground(false);
    mMenuCaptureTextField->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: rgba(0, 0, 0, 179); border-radius: 4px; }"));
    // Comes last because the tools receive this controller while it is still being constructed,
    // and by now its panels exist.
    createCaptureTools();
}

RKCaptureController::~RKCaptureController() = default;

void RKCaptureController::createCaptureTools()
{
    const QString path =
        QDir(platform::Bundle::mainBundle().resourcePath()).filePath(QStringLiteral("CaptureToolList"));
    platform::Error error;
    const QVariantMap list = platform::PropertyList::readFile(path, &error).toMap();
    if (list.isEmpty())
        qCWarning(lcHelper) << "the capture tool list could not be read from" << path;
    // Keys are action ids and values are tool class names. An entry for which createTool gives
    // nothing is left out, and captureWithId later refuses requests for that action.
    for (auto entry = list.cbegin(); entry != list.cend(); ++entry) {
        std::shared_ptr<RKCaptureProtocol> tool = createTool(entry.value().toString(), this);
        if (tool)
            mCaptureToolSet.insert(entry.key(), tool);
    }
}

// ---- Starting and ending captures

void RKCaptureController::captureWithId(int id)
{
    qCInfo(lcHelper) << "capture" << id << "asked for";
    RKAppStatus *status = RKAppStatus::appStatus();
    // The recording's area overlay is up: no still capture over it.
    if (status->getAppStatus() & RKAppStatus::kRecordingSetUpStatus)
        return;
    // Menu capture takes a path of its own: it sets no still capture status here and runs
    // executeAction instead of performCaptureForMode. A repeated request goes to the tool already
    // active, without a reset.
    if (id == -1) {
        if (mActiveCaptureController && mActiveCaptureController->className() == kMenuCaptureToolClass) {
            withActiveTool([](RKCaptureProtocol &tool) { tool.executeAction(); });
            return;
        }
        // The old tool must be reset before the pointer changes, since the reset goes to whichever
        // tool is active.
        if (mActiveCaptureController)
            exitPendingCaptureProcess();
        mActiveCaptureController = mCaptureToolSet.value(mCaptureIDs.value(kMenuCapture));
        withActiveTool([](RKCaptureProtocol &tool) { tool.executeAction(); });
        return;
    }
    // Several capture ids share an action: rectangle, circle, freehand and polygon all give "102".
    // An unknown id gives an empty action id.
    const QString actionId = mCaptureIDs.value(QString::number(id));
    if (!mCaptureToolSet.contains(actionId)) {
        // Nothing would ever end a capture state set for a request no tool takes, and the requester
        // would wait for a result forever: the request is refused as a cancel.
        qCWarning(lcHelper) << "capture id" << id << "has no capture tool";
        // The tool that was active is reset and dropped before the cancel is reported, so no
        // earlier capture stays behind the refused one.
        exitPendingCaptureProcess();
        mActiveCaptureController.reset();
        captureDidCancelled();
        return;
    }
    // For this id the status is cleared before the previous tool is reset, and set again below;
    // for other ids the reset runs with the status as it was.
    if (id == 7)
        status->resetAppStatus(RKAppStatus::kStillCaptureStatus);
    exitPendingCaptureProcess();
    status->setAppStatus(RKAppStatus::kStillCaptureStatus);
    selectCaptureTypeForID(actionId, id);
}

void RKCaptureController::selectCaptureTypeForID(const QString &actionId, int32_t mode)
{
    // The id goes on to the tool as its mode, which is how tools serving several capture ids tell
    // them apart.
    mActiveCaptureController = mCaptureToolSet.value(actionId);
    withActiveTool([mode](RKCaptureProtocol &tool) { tool.performCaptureForMode(mode); });
}

void RKCaptureController::exitCaptureProcess()
{
    withActiveTool([](RKCaptureProtocol &tool) { tool.resetCaptureProcess(); });
}

void RKCaptureController::exitPendingCaptureProcess()
{
    // Calls the tool's resetProcess, where exitCaptureProcess calls resetCaptureProcess. With no
    // active tool neither does anything.
    withActiveTool([](RKCaptureProtocol &tool) { tool.resetProcess(); });
}

void RKCaptureController::getCapturedImageList(QVariantList &results)
{
    // Kept aside on a thread of its own while it is encoded here; both are done before it goes on.
    QVariantList kept = results;
    // The delegate's captureWasTaken runs on another thread and may write hand-over ids into the
    // kept list. That list is a separate copy, so encoding can change the results at the same
    // time.
    auto keeping = std::async(std::launch::async, [this, &kept] {
        if (mDelegate)
            mDelegate->captureWasTaken(kept);
    });
    // A picture the helper saves itself would only be decoded again: it is handed over as grabbed.
    if (!takesPicturesUnencoded())
        encodeCapturedPictures(results, sharesPicturesOverTheLink());
    // The wait is needed before the kept list is read, and because the thread refers to a local
    // variable of this method.
    keeping.wait();
    // Entries are matched by position, so the delegate has to keep the order of the kept list.
    // Copying the id alone leaves the encoded pictures in the results untouched.
    for (qsizetype index = 0; index < results.size() && index < kept.size(); ++index) {
        const QVariant id = kept.at(index).toMap().value(kCaptureHandOverId);
        if (id.isValid()) {
            QVariantMap info = results.at(index).toMap();
            info.insert(kCaptureHandOverId, id);
            results[index] = info;
        }
    }
    if (mDelegate)
        mDelegate->captureDidEndWithInfo(results);
}

void RKCaptureController::encodeCapturedPictures(QVariantList &results, bool shareForTheLink)
{
    // Entries are rewritten in place. A captured bitmap becomes PNG bytes, a QImage becomes PNG
    // bytes plus its raw pixels, and an entry with another kind of picture keeps it.
    for (QVariant &entry : results) {
        QVariantMap info = entry.toMap();
        // The draft of the picture's PNG, made while the capture waited, stays in this process.
        const auto draft = info.take(kCapturedImageDraft).value<std::shared_ptr<RKPictureDraft>>();
        // Written back at once, so the draft is gone even from entries that are skipped further
        // down.
        entry = info;
        const QVariant picture = info.value(kCapturedImage);
        QByteArray data;
        if (picture.userType() == qMetaTypeId<RKCapturedBitmap>()) {
            data = platform::ImageDestination::encodedImage(picture.value<RKCapturedBitmap>().image,
                                                            platform::kImageTypePNG);
        } else if (picture.typeId() == QMetaType::QImage) {
            // The PNG goes into the package as it is, and the application shows the pixels: neither side
            // decodes or encodes the picture again.
            const QImage image = picture.value<QImage>();
            // The pixels go into their shared memory while the PNG is made.
            std::future<std::shared_ptr<const platform::IpcSharedMemory>> sharing;
            // The thread's copy of the image shares the pixels and keeps them alive until they
            // have been copied.
            if (shareForTheLink)
                sharing = std::async(std::launch::async, [image] {
                    return platform::IpcSharedMemory::withBytes(
                        reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
                });
            // Held in a local pointer because the encoder below gets a bare one. Without a draft
            // the encoder receives null.
            const std::shared_ptr<const platform::PngEncoder::Draft> earlier =
                draft ? draft->encoding() : nullptr;
            const bool encoded = platform::PngEncoder().encode(
                image,
                [&data](const char *bytes, qsizetype size) {
                    data.append(bytes, size);
                    return true;
                },
                earlier.get());
            // Collected before the encoding result is looked at, so the thread has finished in
            // either case. The result is null when nothing was to be shared or no shared memory
            // was obtained, and the pixels then travel as ordinary data.
            const auto rows = sharing.valid() ? sharing.get() : nullptr;
            // Dropping a partly written PNG sends the entry to the warning below, where it keeps
            // its original picture.
            if (!encoded)
                data.clear();
            else if (rows)
                info.insert(kCapturedImagePixels,
                            platform::pixelsValueOfImage(image, QVariant::fromValue(rows)));
            else
                info.insert(kCapturedImagePixels, platform::pixelsValueOfImage(image));
        } else {
            continue;
        }
        if (data.isEmpty()) {
            qCWarning(lcHelper) << "a captured picture could not be encoded; it goes as it is";
            continue;
        }
        // If no shared memory is obtained, the PNG goes as a plain byte array.
        const auto shared =
            shareForTheLink ? platform::IpcSharedMemory::withBytes(data.constData(), data.size()) : nullptr;
        info.insert(kCapturedImage, shared ? QVariant::fromValue(shared) : QVariant(data));
        entry = info;
    }
}

void RKCaptureController::unshareCapturedPictures(QVariantList &results)
{
    using Shared = std::shared_ptr<const platform::IpcSharedMemory>;
    // Makes a real copy of the bytes, so the result no longer depends on the shared memory. A null
    // pointer gives an empty array.
    const auto bytesOf = [](const QVariant &value) {
        const auto memory = value.value<Shared>();
        return memory ? QByteArray(memory->data(), memory->size()) : QByteArray();
    };
    // Undoes the sharing done by encodeCapturedPictures, for the PNG and for the pixel rows.
    // Values that are not in shared memory stay as they are, and an entry without pixels gains
    // none.
    for (QVariant &entry : results) {
        QVariantMap info = entry.toMap();
        if (info.value(kCapturedImage).userType() == qMetaTypeId<Shared>())
            info.insert(kCapturedImage, bytesOf(info.value(kCapturedImage)));
        QVariantMap pixels = info.value(kCapturedImagePixels).toMap();
        if (pixels.value(platform::kPixelRowsKey).userType() == qMetaTypeId<Shared>()) {
            pixels.insert(platform::kPixelRowsKey, bytesOf(pixels.value(platform::kPixelRowsKey)));
            info.insert(kCapturedImagePixels, pixels);
        }
        entry = info;
    }
}

void RKCaptureController::captureDidCancelled()
{
    if (mDelegate)
        mDelegate->captureDidCancelled();
}

void RKCaptureController::showAllWindow()
{
    if (mDelegate)
        mDelegate->showAllWindow();
}

void RKCaptureController::withActiveTool(const std::function<void(RKCaptureProtocol &)> &call)
{
    // Held here, so a tool that the call replaces lives until the call returns.
    const std::shared_ptr<RKCaptureProtocol> tool = mActiveCaptureController;
    if (!tool)
        return;
    // Nothing thrown by a tool gets past this point into Qt's event handling, which does not
    // support exceptions passing through it.
    try {
        call(*tool);
    } catch (const std::exception &failure) {
        abortCapture(QString::fromUtf8(failure.what()));
    } catch (...) {
        abortCapture(QStringLiteral("unknown failure"));
    }
}

void RKCaptureController::abortCapture(const QString &reason)
{
    qCWarning(lcHelper) << "the capture tool failed, the capture ends:" << reason;
    // The timer stops first, so no further tick reaches the tool. The delegate is told last, when
    // the overlay, the undo history and the status have been cleared, so it may start another
    // capture from that call. The active tool itself stays set.
    invalidateAnimationTimer();
    mActiveWindowControllerObject.reset();
    mUndoManager.removeAllActions();
    RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kStillCaptureStatus);
    captureDidCancelled();
}

// ---- Overlay and drawing

RKCaptureWindowController *RKCaptureController::selectionWindow()
{
    // Created on demand, so asking for the window list or the window numbers also creates the
    // overlay if there is none. Code that just wants to know whether an overlay exists has to test
    // the member.
    if (!mActiveWindowControllerObject)
        mActiveWindowControllerObject = std::make_unique<RKCaptureWindowController>(this);
    return mActiveWindowControllerObject.get();
}

QList<RKWindow *> RKCaptureController::selectionWindowList()
{
    return selectionWindow()->selectionWindowList();
}

QList<int32_t> RKCaptureController::selectionWindowNumberList()
{
    return selectionWindow()->selectionWindowNumberList();
}

void RKCaptureController::setMActiveWindowController(std::unique_ptr<RKCaptureWindowController> controller)
{
    // Takes ownership and destroys the previous overlay controller. After a null one, the next
    // selectionWindow call makes a new one.
    mActiveWindowControllerObject = std::move(controller);
}

void RKCaptureController::drawRect(const QRectF &rect, RKSelectionView *view,
                                   platform::GraphicsContext &context)
{
    // A tool that throws while painting ends the capture, like one that throws on an event.
    withActiveTool([&](RKCaptureProtocol &tool) { tool.drawObjects(rect, view, context); });
}

std::optional<QCursor> RKCaptureController::currentCursor() const
{
    // Both a missing tool and a tool without a cursor manager lead to no cursor;
    // activeCursorRectangle gives an empty rectangle in the same cases.
    RKCursorController *cursors =
        mActiveCaptureController ? mActiveCaptureController->cursorManager() : nullptr;
    return cursors ? cursors->currentCursor() : std::nullopt;
}

QRectF RKCaptureController::activeCursorRectangle() const
{
    RKCursorController *cursors =
        mActiveCaptureController ? mActiveCaptureController->cursorManager() : nullptr;
    return cursors ? cursors->activeCursorRectangle() : QRectF();
}

void RKCaptureController::startAnimationTimer()
{
    // Starting again replaces the running timer, so there are never two ticking for the same tool.
    invalidateAnimationTimer();
    mAnimationTimer = std::make_unique<QTimer>();
    // Twenty steps a second.
    mAnimationTimer->setInterval(50);
    QObject::connect(mAnimationTimer.get(), &QTimer::timeout, [this] {
        withActiveTool([](RKCaptureProtocol &tool) { tool.marchingAntAnimation(); });
    });
    mAnimationTimer->start();
}

void RKCaptureController::stopAnimationTimer()
{
    invalidateAnimationTimer();
}

void RKCaptureController::invalidateAnimationTimer()
{
    // Dropped later: the timer may be the one whose tick is running.
    if (mAnimationTimer) {
        // Stopped right away, since the deletion waits for the event loop and the timer could
        // otherwise tick once more. Releasing the pointer lets startAnimationTimer make a new
        // timer at once.
        mAnimationTimer->stop();
        mAnimationTimer.release()->deleteLater();
    }
}

void RKCaptureController::setKeyboardTips(const QString &tips, double width, double height)
{
    if (!panelHandler)
        panelHandler = std::make_shared<RKCapture_PanelHandler>();
    panelHandler->setToolTipWithString(QString());
    const QRectF old = panelHandler->toolTipPanelFrame();
    // Keeps the edge at y plus height in place while the size changes: from y 100 and height 40 to
    // height 60, y becomes 80 and the edge stays at 140.
    panelHandler->setToolTipPanelFrame(QRectF(old.x(), old.y() + old.height() - height, width, height));
    panelHandler->setToolTipWithString(tips);
}

QFont RKCaptureController::font()
{
    // If this family is not installed, Qt picks another one.
    QFont font(QStringLiteral("Lucida Grande"));
    font.setPointSizeF(13);
    return font;
}

QVariantMap RKCaptureController::drawingAttributes()
{
    return {{QStringLiteral("NSFont"), font()}, {QStringLiteral("NSStrokeColor"), QColor(Qt::white)}};
}

// ---- Feedback

void RKCaptureController::flashScreenForCapture(std::function<void()> then)
{
    // With the flash switched off or not set, the continuation runs before this method returns;
    // otherwise it runs from the event loop after the flash. Callers must cope with both.
    if (RKCPropertiesHandler::sharedPropertyHandler()->integerForKey(kShowFlashLight) == 0) {
        if (then)
            then();
        return;
    }
    const QRectF area = mMultipleScreenUtility.unionDisplayRect();
    const auto &server = mMultipleScreenUtility.windowServer();
    const double ratio = server ? server->devicePixelRatio() : 1.0;
    // The flash is given in device pixels, so the corner and the size are both scaled: 1920 by
    // 1080 at a ratio of 2 becomes 3840 by 2160. Fractions are rounded outwards, leaving no
    // uncovered strip at the edges.
    const QRect pixels =
        QRectF(RKCaptureWindow::globalRectForScreenRect(area).topLeft() * ratio, area.size() * ratio)
            .toAlignedRect();
    // Painted by the X server itself: on the screen at once, and nothing here waits for it.
    mFlashWindow = platform::ScreenFlash::show(server ? server->displayName() : QString(), pixels);
    if (mFlashObserver)
        mFlashObserver(pixels);
    // The context object belongs to the controller, and the pending call is dropped if it goes.
    if (!mTimerContext)
        mTimerContext = std::make_unique<QObject>();
    QTimer::singleShot(kFlashMilliseconds, mTimerContext.get(), [this, then = std::move(then)] {
        // The flash is let go before the continuation runs.
        mFlashWindow.reset();
        if (then)
            then();
    });
}

void RKCaptureController::playClickSoundForCapture()
{
    if (RKCPropertiesHandler::sharedPropertyHandler()->integerForKey(kPlayClickSound) == 0)
        return;
    const QString sound = platform::Bundle::mainBundle().pathForResource(QStringLiteral("capture_click"),
                                                                         QStringLiteral("wav"));
    if (sound.isEmpty())
        return;
    // Through the desktop's sound server, best effort: no sound server means no click.
    platform::audio::SoundPlayer::playFile(sound);
}

// ---- The menu capture's hint panel

void RKCaptureController::animateMenuCapturePanel()
{
    const QVariantMap hotKeys =
        RKCPropertiesHandler::sharedPropertyHandler()->objectForKey(kHotKeysValues).toMap();
    // A missing hot key entry turns into an empty text on the way, not a failure.
    const QString shortcut = RKKeyNames::shownShortcut(
        hotKeys.value(QStringLiteral("Menu Capture")).toMap().value(kShortCutString).toString(),
        RKKeyNames::KeyPlace::GlobalHotKey);
    QString text = platform::localized(QStringLiteral("MENU_CAPTURE_TEXT"));
    // The localized sentence marks the place of the shortcut with this sign pair.
    text.replace(QStringLiteral("%@"), shortcut);
    mMenuCaptureTextField->setText(text);
    mMenuCaptureTextField->show();
    // A previous fade has left the panel transparent, so the opacity has to be restored before it
    // is shown again.
    mMenuCapturePanel->setWindowOpacity(1.0);
    displayMenuCapturePanel();
}

void RKCaptureController::displayMenuCapturePanel()
{
    // In the middle of the main display, near its top.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect main = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
    // On a main display of 1920 by 1080 at the origin, a panel 420 wide goes to x 959 - 210 = 749
    // and y 216.
    mMenuCapturePanel->move(main.center().x() - mMenuCapturePanel->width() / 2, main.y() + main.height() / 5);
    mMenuCapturePanel->orderFront();
    // First step of a chain of timers: the hint stands for 2 seconds, starts to fade, and is
    // closed 1 second later. The panel is the context of these timers, so they end with it.
    QTimer::singleShot(2000, mMenuCapturePanel.get(), [this] { stopMenuCapturePanelAnimation(); });
}

void RKCaptureController::stopMenuCapturePanelAnimation()
{
    auto *fade = new QPropertyAnimation(mMenuCapturePanel.get(), "windowOpacity", mMenuCapturePanel.get());
    fade->setDuration(2000);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    // The close comes halfway through the 2 second fade, and it is this timer, not the end of the
    // fade, that lets the menu capture go on.
    QTimer::singleShot(1000, mMenuCapturePanel.get(), [this] { closeMenuCapturePanel(); });
}

void RKCaptureController::closeMenuCapturePanel()
{
    mMenuCapturePanel->hide();
    // The tool is looked up now, about 3 seconds after the hint appeared, so it is whichever one
    // is active at this moment. It goes on only if it offers that step and the full-screen setting
    // is not on.
    if (mActiveCaptureController &&
        mActiveCaptureController->answers(RKCaptureProtocol::Operation::ContinueCapture) &&
        !RKCPropertiesHandler::sharedPropertyHandler()->boolForKey(kIsApplicationRunningInFullScreen))
        withActiveTool([](RKCaptureProtocol &tool) { tool.continueCapture(); });
}

// ---- From the helper's shell

void RKCaptureController::applicationIsHidden()
{
    withActiveTool([](RKCaptureProtocol &tool) { tool.hidingRavik(); });
}

void RKCaptureController::applicationIsUnhidden()
{
    withActiveTool([](RKCaptureProtocol &tool) { tool.unhidingRavik(); });
}

bool RKCaptureController::isInTimedCaptureMode() const
{
    return mActiveCaptureController && mActiveCaptureController->isTimedCapture();
}

void RKCaptureController::ravikIsDeactive()
{
    // Tests the member directly, because selectionWindow would create an overlay just to find it
    // invisible.
    if (!mActiveCaptureController || !mActiveWindowControllerObject ||
        !mActiveWindowControllerObject->isVisible())
        return;
    if (mActiveCaptureController->captureMode() != 3)
        return;
    // Window capture finds the window under the pointer again once the focus has settled.
    QTimer::singleShot(
        1000, [this] { withActiveTool([](RKCaptureProtocol &tool) { tool.triggerMouseMovedEvent(); }); });
}

void RKCaptureController::handleEvent(qint64 keyCode)
{
    // Asks the tool first whether it handles such keys; a tool that does not is left alone.
    if (mActiveCaptureController &&
        mActiveCaptureController->answers(RKCaptureProtocol::Operation::HandleEvent))
        withActiveTool([keyCode](RKCaptureProtocol &tool) { tool.handleEvent(keyCode); });
}

// ---- Button actions

#define RK_FORWARD_ACTION(action, operation, call)                                                           \
    void RKCaptureController::action()                                                                       \
    {                                                                                                        \
        if (mActiveCaptureController &&                                                                      \
            mActiveCaptureController->answers(RKCaptureProtocol::Operation::operation))                      \
            withActiveTool([](RKCaptureProtocol &tool) { tool.call(); });                                    \
    }
// The action's name here and the tool's method can differ: addToSelection calls
// addToCaptureSelection. Each action first asks whether the tool offers the operation, while the
// event forwarders below pass everything on to the active tool.
RK_FORWARD_ACTION(capture, Capture, capture)
RK_FORWARD_ACTION(cancel, Cancel, cancel)
RK_FORWARD_ACTION(timedCapture, TimedCapture, timedCapture)
RK_FORWARD_ACTION(addToSelection, AddToCaptureSelection, addToCaptureSelection)
RK_FORWARD_ACTION(undoSelection, UndoCaptureSelection, undoCaptureSelection)
#undef RK_FORWARD_ACTION

// ---- Events, for the active tool

#define RK_FORWARD_EVENT(name)                                                                               \
    void RKCaptureController::name(const RKEvent &event)                                                     \
    {                                                                                                        \
        withActiveTool([&event](RKCaptureProtocol &tool) { tool.name(event); });                             \
    }
RK_FORWARD_EVENT(mouseDown)
RK_FORWARD_EVENT(rightMouseDown)
RK_FORWARD_EVENT(otherMouseDown)
RK_FORWARD_EVENT(mouseUp)
RK_FORWARD_EVENT(rightMouseUp)
RK_FORWARD_EVENT(otherMouseUp)
RK_FORWARD_EVENT(mouseMoved)
RK_FORWARD_EVENT(mouseDragged)
RK_FORWARD_EVENT(scrollWheel)
RK_FORWARD_EVENT(rightMouseDragged)
RK_FORWARD_EVENT(otherMouseDragged)
RK_FORWARD_EVENT(mouseEntered)
RK_FORWARD_EVENT(mouseExited)
RK_FORWARD_EVENT(keyDown)
RK_FORWARD_EVENT(keyUp)
RK_FORWARD_EVENT(flagsChanged)
#undef RK_FORWARD_EVENT
