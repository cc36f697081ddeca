/*
 * Maps a state number to picture names and a template flag, and alternates between two of the
 * states on a timer. show() stores the choice and then calls the callback, so a listener reading
 * shownImage() from it gets the new picture. The timer, blink() and restartBlinking() all go
 * through show(). The blink phase is kept apart from the state and outlasts stopBlinking().
 */
#include "Helper/RKStatusItemPicture.h"

#include "Global Declarations/RKSystem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QTimer>

namespace {
constexpr int kBlinkIntervalMs = 500;
} // namespace

RKStatusItemPicture::Picture RKStatusItemPicture::pictureForType(int type, bool buttonOn, bool darkMenuBar,
                                                                 bool buttonStyle)
{
    if (!buttonStyle) {
        // The older custom view swaps in the alternate picture while highlighted; no templates there.
        switch (type) {
        case 1:
            return {QStringLiteral("statusBar_recording"), QStringLiteral("statusBar_recording_blue_BG"),
                    false};
        case 2:
            return {QStringLiteral("statusBar_recording_glow"),
                    QStringLiteral("statusBar_recording_glow_blue_BG"), false};
        case 3:
            return {QStringLiteral("statusBar_pause"), QStringLiteral("statusBar_pause_blue_BG"), false};
        default:
            return {QStringLiteral("Status_item_icon"), QStringLiteral("Status_item_icon_blue_BG"), false};
        }
    }
    // For states 1 and 2 the button state is worked into the name and the alternate left empty, so
    // a new button state shows only after the next show(). The other states carry an alternate,
    // which shownImage() picks at once.
    switch (type) {
    case 1:
        return {buttonOn ? QStringLiteral("statusBar_recording_blue_BG")
                         : QStringLiteral("statusBar_recording"),
                QString(), darkMenuBar};
    case 2:
        // Tested before the button: on a dark bar the glow has one picture, whether the button is
        // on or off.
        if (darkMenuBar)
            return {QStringLiteral("statusBar_recording_glow_darkmode"), QString(), true};
        return {buttonOn ? QStringLiteral("statusBar_recording_glow_blue_BG")
                         : QStringLiteral("statusBar_recording_glow"),
                QString(), false};
    case 3:
        return {QStringLiteral("statusBar_pause"), QStringLiteral("statusBar_pause_blue_BG"), true};
    default:
        return {QStringLiteral("Status_item_icon"), QStringLiteral("Status_item_icon_blue_BG"), true};
    }
}

bool RKStatusItemPicture::isDarkMenuBar()
{
    // Palettes need a GUI application; without one the bar counts as light.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

// The first picture is set directly, not through show(), so the callback is not called during
// construction.
RKStatusItemPicture::RKStatusItemPicture(std::function<void()> changed)
    : mChanged(std::move(changed)),
      mPicture(pictureForType(0, false, isDarkMenuBar(), RKSystem::isOSGreaterThanOrEqual(kOSVersion10_10)))
{
}

RKStatusItemPicture::~RKStatusItemPicture() = default;

void RKStatusItemPicture::show(int type)
{
    mType = type;
    mPicture =
        pictureForType(type, mButtonOn, isDarkMenuBar(), RKSystem::isOSGreaterThanOrEqual(kOSVersion10_10));
    if (mChanged)
        mChanged();
}

QString RKStatusItemPicture::shownImage() const
{
    return mButtonOn && !mPicture.alternateImage.isEmpty() ? mPicture.alternateImage : mPicture.image;
}

void RKStatusItemPicture::startBlinking()
{
    // QTimers fire while a menu is open too.
    if (!mBlinkTimer) {
        // Made on first use and kept for later starts. The timer is also the connection's context,
        // so the handler ends with it.
        mBlinkTimer = std::make_unique<QTimer>();
        mBlinkTimer->setInterval(kBlinkIntervalMs);
        QObject::connect(mBlinkTimer.get(), &QTimer::timeout, mBlinkTimer.get(), [this] { blink(); });
    }
    // Starting a timer that already runs begins its interval again, so the next blink is a full
    // 500 ms away.
    mBlinkTimer->start();
}

void RKStatusItemPicture::stopBlinking()
{
    if (mBlinkTimer)
        mBlinkTimer->stop();
}

bool RKStatusItemPicture::isBlinking() const
{
    return mBlinkTimer && mBlinkTimer->isActive();
}

void RKStatusItemPicture::blink()
{
    // The phase flips before the picture is chosen: from 0 it becomes 1 and shows the glow (2),
    // from 1 it returns to 0 and shows plain recording (1).
    mBlinkPhase = mBlinkPhase == 1 ? 0 : 1;
    show(mBlinkPhase == 0 ? 1 : 2);
}

void RKStatusItemPicture::restartBlinking()
{
    stopBlinking();
    // Uses the phase as it stands, without flipping it, so the picture shown before the restart
    // comes back and then lasts a whole interval.
    show(mBlinkPhase == 0 ? 1 : 2);
    startBlinking();
}
