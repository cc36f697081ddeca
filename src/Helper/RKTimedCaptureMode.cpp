/*
 * Counts down on a one-second timer, with one picture window for each display that enable() found.
 * Each tick draws the number left; the tick at zero takes the windows down and hands over to the
 * delegate. The timer pointer doubles as the running state, which starting, stopping and display
 * changes check first. A display change adds, drops and moves windows but leaves the count alone.
 */
#include "Helper/RKTimedCaptureMode.h"

#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKPixelViewerWindow.h"
#include "Platform/Foundation/Bundle.h"

#include <QLabel>

RKTimedCaptureMode::RKTimedCaptureMode() = default;

RKTimedCaptureMode::~RKTimedCaptureMode()
{
    stopCountDownTimer();
}

QImage RKTimedCaptureMode::countdownImage(qint64 seconds)
{
    const QString path =
        platform::Bundle::mainBundle().pathForResource(QString::number(seconds), QStringLiteral("png"));
    return path.isEmpty() ? QImage() : QImage(path);
}

// Gives an empty list without a screen utility or when the query fails; enable() then still counts
// and triggers the capture, only with no windows.
QList<uint32_t> RKTimedCaptureMode::attachedDisplays() const
{
    QList<uint32_t> displays;
    if (!mScreenUtility)
        return displays;
    uint32_t ids[8] = {};
    uint32_t count = 0;
    if (mScreenUtility->getAttachedDisplays(ids, &count) !=
        RKMultipleScreenCaptureUtility::kDisplayErrorSuccess)
        return displays;
    for (uint32_t i = 0; i < count; ++i)
        displays.append(ids[i]);
    return displays;
}

void RKTimedCaptureMode::enable()
{
    mDisplayIds = attachedDisplays();
    startCountDownTimer();
}

// Cancels without a capture, since only updateScreen() at zero calls the delegate.
void RKTimedCaptureMode::disable()
{
    stopCountDownTimer();
}

void RKTimedCaptureMode::resolutionDidChange()
{
    if (!mCaptureTimer)
        return;
    QList<uint32_t> displays = attachedDisplays();
    std::reverse(displays.begin(), displays.end());
    checkForPluggedOrUnpluggedScreens(displays);
}

QRect RKTimedCaptureMode::centredFrame(uint32_t displayID) const
{
    // The picture for 1 sets the size of every window, whatever number it shows. For a 200 by 100
    // picture on a 1920 by 1080 display at (0, 0), topLeft is (960 - 100, 540 - 50) = (860, 490).
    const QSize size = countdownImage(1).size();
    if (!mScreenUtility || !mScreenUtility->windowServer())
        return QRect(QPoint(), size);
    const std::shared_ptr<platform::WindowServer> &server = mScreenUtility->windowServer();
    const QRectF bounds = server->display(displayID).bounds;
    // Centred on the display; Qt's global coordinates are the root window's in points.
    const QPointF topLeft(bounds.center().x() - size.width() / 2.0,
                          bounds.center().y() - size.height() / 2.0);
    const QPointF root = server->geometry().displayToRoot(topLeft) / server->devicePixelRatio();
    return QRect(root.toPoint(), size);
}

std::unique_ptr<RKPixelViewerWindow> RKTimedCaptureMode::windowForScreen(uint32_t displayID) const
{
    auto window = std::make_unique<RKPixelViewerWindow>(centredFrame(displayID));
    window->setHasShadow(false);
    window->setMovableByWindowBackground(false);
    window->setWindowFlag(Qt::WindowStaysOnTopHint);
    window->setWindowFlag(Qt::X11BypassWindowManagerHint);
    auto *view = new QLabel(window.get());
    // updateScreen() looks the label up by this name, so both strings must stay equal.
    view->setObjectName(QStringLiteral("countdownImage"));
    view->setGeometry(QRect(QPoint(), window->size()));
    view->setAttribute(Qt::WA_TranslucentBackground);
    return window;
}

QMap<uint32_t, RKPixelViewerWindow *> RKTimedCaptureMode::countdownWindows() const
{
    QMap<uint32_t, RKPixelViewerWindow *> windows;
    for (const auto &entry : mWindows)
        windows.insert(entry.first, entry.second.get());
    return windows;
}

void RKTimedCaptureMode::startCountDownTimer()
{
    if (mCaptureTimer)
        return;
    mWindows.clear();
    for (uint32_t displayID : mDisplayIds)
        mWindows.emplace_back(displayID, windowForScreen(displayID));
    // A negative value would never reach zero: it counts as none.
    mDisplayTime = std::max<qint64>(
        0, RKCPropertiesHandler::sharedPropertyHandler()->objectForKey(kCountDowntimer).toLongLong());
    mCaptureTimer = std::make_unique<QTimer>();
    mCaptureTimer->setInterval(1000);
    QObject::connect(mCaptureTimer.get(), &QTimer::timeout, [this] { updateScreen(); });
    mCaptureTimer->start();
    for (const auto &entry : mWindows)
        entry.second->show();
    // Draws the first number now instead of a second late. From 3, the pictures 3, 2 and 1 appear
    // after 0, 1 and 2 seconds and the capture comes after 3; from 0 it is triggered before this
    // call returns.
    updateScreen();
}

void RKTimedCaptureMode::updateScreen()
{
    if (mDisplayTime != 0) {
        const QPixmap picture = QPixmap::fromImage(countdownImage(mDisplayTime));
        for (const auto &entry : mWindows) {
            if (auto *view = entry.second->findChild<QLabel *>(QStringLiteral("countdownImage")))
                view->setPixmap(picture);
        }
    } else {
        // Stopping first means the windows are ordered out and isCounting() is false by the time
        // the delegate is called.
        stopCountDownTimer();
        if (delegate())
            delegate()->didTriggerCapture();
    }
    // Counted down after drawing, so displayTime() reads 2 while the picture for 3 is up, and -1
    // once the capture was triggered.
    --mDisplayTime;
}

void RKTimedCaptureMode::stopCountDownTimer()
{
    if (!mCaptureTimer)
        return;
    for (const auto &entry : mWindows)
        entry.second->orderOutWindow();
    mWindows.clear();
    mCaptureTimer->stop();
    mCaptureTimer.reset();
}

void RKTimedCaptureMode::checkForPluggedOrUnpluggedScreens(const QList<uint32_t> &displays)
{
    if (!mCaptureTimer)
        return;
    QList<uint32_t> keys;
    for (const auto &entry : mWindows)
        keys.append(entry.first);
    // The comparison heeds order, but a mere reordering changes nothing below. With windows for 1
    // and 2 and displays 3 and 2, window 1 goes, 2 stays and 3 is appended; its label stays empty
    // until the next tick.
    if (keys != displays) {
        // Displays that left lose their windows; displays that came get one.
        std::erase_if(mWindows, [&](const auto &entry) { return !displays.contains(entry.first); });
        for (uint32_t displayID : displays) {
            const bool known = std::any_of(mWindows.begin(), mWindows.end(),
                                           [&](const auto &entry) { return entry.first == displayID; });
            if (known)
                continue;
            mWindows.emplace_back(displayID, windowForScreen(displayID));
            mWindows.back().second->show();
        }
    }
    updateTimerWindowAtScreens();
}

void RKTimedCaptureMode::updateTimerWindowAtScreens()
{
    if (!mCaptureTimer)
        return;
    for (const auto &entry : mWindows)
        entry.second->move(centredFrame(entry.first).topLeft());
}
