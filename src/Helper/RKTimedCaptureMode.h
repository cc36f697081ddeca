#pragma once

#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Helper/RKCaptureMode.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QTimer>
#include <memory>

class RKPixelViewerWindow;

// Waits the capture property "CountDowntimer" seconds before a capture, showing the seconds left as a
// large image in the middle of every display, then tells its delegate once.
class RKTimedCaptureMode : public RKCaptureMode {
public:
    RKTimedCaptureMode();
    ~RKTimedCaptureMode() override;

    void enable() override;
    void disable() override;
    void resolutionDidChange() override;

    void startCountDownTimer();
    void updateScreen();
    void stopCountDownTimer();
    void checkForPluggedOrUnpluggedScreens(const QList<uint32_t> &displays);
    void updateTimerWindowAtScreens();

    // The owner sets it before enable.
    const std::shared_ptr<RKMultipleScreenCaptureUtility> &screenUtility() const { return mScreenUtility; }
    void setScreenUtility(std::shared_ptr<RKMultipleScreenCaptureUtility> utility)
    {
        mScreenUtility = std::move(utility);
    }

    bool isCounting() const { return mCaptureTimer != nullptr; }
    qint64 displayTime() const { return mDisplayTime; }
    QList<uint32_t> displayIds() const { return mDisplayIds; }
    // The countdown windows by display, while counting.
    QMap<uint32_t, RKPixelViewerWindow *> countdownWindows() const;

    // The countdown picture for a number of seconds ("1", "2", ... in the resources); null when missing.
    static QImage countdownImage(qint64 seconds);

private:
    std::unique_ptr<RKPixelViewerWindow> windowForScreen(uint32_t displayID) const;
    QRect centredFrame(uint32_t displayID) const;
    QList<uint32_t> attachedDisplays() const;

    std::unique_ptr<QTimer> mCaptureTimer;
    qint64 mDisplayTime = 0;
    QList<uint32_t> mDisplayIds;
    // The timer's windows: display -> its countdown window, in the order of the displays.
    std::vector<std::pair<uint32_t, std::unique_ptr<RKPixelViewerWindow>>> mWindows;
    std::shared_ptr<RKMultipleScreenCaptureUtility> mScreenUtility;
};
