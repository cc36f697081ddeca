/*
 * Chooses, stores and restores the main window's geometry and carries it through full screen. Two
 * flags track full screen: one changes as soon as a method asks for it, the other follows what the
 * window reports to the event filter, and the follow-up hooks run when the second one changes. The
 * frame is saved before full screen is entered, because saving does nothing while the first flag
 * is set.
 */
#include "Application Controller/RKWindowFrame.h"

#include "Document/GeometryStrings.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {

// Written by saveFrame and read by both the start-up and the restoring path.
const QString kRavikWindowFrame = QStringLiteral("ravikWindow");
const QString kFullScreenMode = QStringLiteral("FullScreenMode");
// The preferences window comes back once the window manager has finished the change.
constexpr int kPreferencesReturnMs = 100;

} // namespace

RKWindowFrame::RKWindowFrame(QWidget *window, platform::UserDefaults &defaults)
    : mWindow(window), mDefaults(defaults)
{
    // A null window is accepted; the methods that work on the window then return early.
    if (window) {
        window->setMinimumSize(kMinimumSize);
        window->installEventFilter(this);
    }
}

RKWindowFrame::~RKWindowFrame()
{
    if (mWindow)
        mWindow->removeEventFilter(this);
}

// Fractions are cut off: 1920 x 1080 gives 1440 x 810. An empty screen gives 0 x 0, which
// startUpSize turns into the minimum size.
QSize RKWindowFrame::currentScreenResolutionSize(QSize screen)
{
    if (screen.isEmpty())
        return {0, 0};
    return QSize(int(screen.width() * kScreenFactor), int(screen.height() * kScreenFactor));
}

QSize RKWindowFrame::startUpSize(QSize screen, std::optional<QSize> saved)
{
    const QSize limit = currentScreenResolutionSize(screen);
    // The minimum wins over the screen share: a 1200 x 800 screen gives 900 x 600, so the window
    // starts at 960 x 665.
    if (!saved || saved->isEmpty())
        return QSize(std::max(limit.width(), kMinimumSize.width()),
                     std::max(limit.height(), kMinimumSize.height()));
    QSize size = *saved;
    // Width and height are limited separately. With a limit of 1440 x 810, a saved 1600 x 700
    // becomes 1440 x 700.
    if (size.width() > limit.width())
        size.setWidth(std::max(limit.width(), kMinimumSize.width()));
    if (size.height() > limit.height())
        size.setHeight(std::max(limit.height(), kMinimumSize.height()));
    return size;
}

QString RKWindowFrame::frameString(const QRect &frame)
{
    return QStringLiteral("{%1, %2}")
        .arg(GeometryStrings::stringFromPoint(frame.topLeft()),
             GeometryStrings::stringFromSize(frame.size()));
}

// An empty rectangle means that there is no usable frame, and callers test for that. Only the size
// must be positive; a negative origin is valid for a screen left of or above the main one.
QRect RKWindowFrame::frameFromString(const QString &text)
{
    const QList<double> numbers = GeometryStrings::scanNumbers(text, 4);
    if (numbers.size() != 4 || numbers.at(2) <= 0 || numbers.at(3) <= 0)
        return {};
    return QRectF(numbers.at(0), numbers.at(1), numbers.at(2), numbers.at(3)).toRect();
}

void RKWindowFrame::applyStartUpFrame(const QRect &screen)
{
    if (!mWindow)
        return;
    // On a 1920 x 1080 screen at 0, 0 a size of 1440 x 810 lands at 240, 135. Adding the screen's
    // own origin keeps the window on that screen when it is not the first.
    const QRect stored = frameFromString(mDefaults.stringForKey(kRavikWindowFrame));
    const QSize size =
        startUpSize(screen.size(), stored.isEmpty() ? std::nullopt : std::optional<QSize>(stored.size()));
    // The remembered origin is not used: the window always starts centred.
    mWindow->setGeometry(QRect(
        screen.topLeft() + QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2),
        size));
}

void RKWindowFrame::saveFrame()
{
    if (mIsAppInFullScreen || !mWindow)
        return;
    // geometry() leaves out the title bar and borders, as setGeometry does, so saving and
    // restoring does not shift the window.
    mDefaults.setObject(frameString(mWindow->geometry()), kRavikWindowFrame);
    mDefaults.synchronize();
}

void RKWindowFrame::enterFullScreen()
{
    if (!mWindow || mIsAppInFullScreen)
        return;
    // The frame from before full screen is what the next start sees.
    saveFrame();
    // Set after saveFrame, which would otherwise return without saving.
    mIsAppInFullScreen = true;
    // Remembered here so that the event filter can bring the preferences back once the window
    // reports full screen.
    if (mHooks.isPreferenceWindowVisible && mHooks.isPreferenceWindowVisible()) {
        mPreferenceWindowWasOpen = true;
        if (mHooks.closePreferenceWindow)
            mHooks.closePreferenceWindow();
    }
    mWindow->showFullScreen();
}

void RKWindowFrame::exitFullScreen()
{
    if (!mWindow || !mIsAppInFullScreen)
        return;
    mIsAppInFullScreen = false;
    mWindow->showNormal();
}

void RKWindowFrame::toggleFullScreen()
{
    if (mIsAppInFullScreen)
        exitFullScreen();
    else
        enterFullScreen();
}

void RKWindowFrame::windowWillClose()
{
    // Stored before the flag is cleared, since restoreFrameForShowing depends on this value.
    mDefaults.setObject(mIsAppInFullScreen, kFullScreenMode);
    mDefaults.synchronize();
    mIsAppInFullScreen = false;
}

void RKWindowFrame::restoreFrameForShowing()
{
    if (!mWindow || !mDefaults.boolForKey(kFullScreenMode))
        return;
    // Unlike at start-up, the remembered origin is used as well as the size.
    const QRect stored = frameFromString(mDefaults.stringForKey(kRavikWindowFrame));
    if (!stored.isEmpty())
        mWindow->setGeometry(stored);
}

bool RKWindowFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The window manager applies full screen when it gets to it: the "did" steps wait for the change.
    if (watched == mWindow && event->type() == QEvent::WindowStateChange) {
        // Minimising and maximising send this event too; comparing with the last known state picks
        // out real changes of full screen.
        const bool now = mWindow->isFullScreen();
        if (now && !mWasFullScreen && mPreferenceWindowWasOpen) {
            mPreferenceWindowWasOpen = false;
            QTimer::singleShot(kPreferencesReturnMs, this, [this] {
                if (mHooks.showPreferencePanel)
                    mHooks.showPreferencePanel();
            });
        }
        if (!now && mWasFullScreen) {
            // Also covers leaving full screen without exitFullScreen, for instance through the
            // window manager.
            mIsAppInFullScreen = false;
            if (mHooks.didExitFullScreen)
                mHooks.didExitFullScreen();
        }
        mWasFullScreen = now;
    }
    return QObject::eventFilter(watched, event);
}
