/*
 * Sets off a one-shot timer that plays the click and covers the screens with a white window which
 * fades out and deletes itself. Nothing is shared between calls, so overlapping flashes run
 * independently.
 */
#include "Capture/Web/RKCameraBehavior.h"

#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Platform/Audio/SoundPlayer.h"
#include "Platform/Foundation/Bundle.h"

#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

namespace RKCameraBehavior {

namespace {
constexpr int kFlashMs = 200;
}

void flashInScreenRect(bool sound, int delaySixtieths, bool flash)
{
    // Integer arithmetic, multiplied first: 30 sixtieths give 500 ms and 1 gives 16 ms, where
    // dividing first would give 0.
    QTimer::singleShot(delaySixtieths * 1000 / 60, [sound, flash] {
        if (sound)
            platform::audio::SoundPlayer::playFile(platform::Bundle::mainBundle().pathForResource(
                QStringLiteral("capture_click"), QStringLiteral("wav")));
        if (!flash)
            return;
        auto *white = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
        white->setObjectName(QStringLiteral("captureFlash"));
        white->setAttribute(Qt::WA_ShowWithoutActivating);
        white->setAttribute(Qt::WA_DeleteOnClose);
        white->setStyleSheet(QStringLiteral("background: white;"));
        white->setGeometry(RKMultipleScreenCaptureUtility::screentRect().toRect());
        white->show();
        auto *fade = new QPropertyAnimation(white, "windowOpacity", white);
        fade->setDuration(kFlashMs);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        // Closing deletes the window through WA_DeleteOnClose, and the animation with it as its
        // child.
        QObject::connect(fade, &QPropertyAnimation::finished, white, &QWidget::close);
        fade->start();
    });
}

} // namespace RKCameraBehavior
