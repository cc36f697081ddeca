/*
 * Gives feedback for a photo: plays the click if its sound file is found, then covers the
 * rectangle with a white window that fades out. The call does not wait for the flash; the callback
 * runs directly when there is nothing to flash, otherwise after the fade ends.
 */
#include "Capture/RKCameraBehavior.h"

#include "Platform/Audio/SoundPlayer.h"
#include "Platform/Foundation/Bundle.h"

#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

void RKCameraBehavior::flashInScreenRect(const QRect &screenRect, bool sound, int delay, bool flash,
                                         std::function<void()> done)
{
    if (sound) {
        const QString click = platform::Bundle::mainBundle().pathForResource(QStringLiteral("capture_click"),
                                                                             QStringLiteral("wav"));
        if (!click.isEmpty())
            platform::audio::SoundPlayer::playFile(click);
    }
    if (!flash || screenRect.isEmpty()) {
        if (done)
            done();
        return;
    }
    // A white window over the preview that takes no input, on a timer rather than holding the event loop.
    auto *window = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setObjectName(QStringLiteral("CameraFlash"));
    window->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Keeps the focus where it was when the flash appears.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    window->setPalette(palette);
    window->setGeometry(screenRect);
    window->show();
    // A delay of 30 gives 500 ms, and 0 or less counts as 1, giving 16 ms. The window is the
    // timer's context, so the lambda cannot run on a destroyed window.
    QTimer::singleShot(std::max(1, delay) * 1000 / 60, window, [window, done = std::move(done)] {
        auto *fade = new QPropertyAnimation(window, "windowOpacity", window);
        fade->setDuration(150);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        QObject::connect(fade, &QPropertyAnimation::finished, window, [window, done] {
            window->deleteLater();
            if (done)
                done();
        });
        fade->start();
    });
}
