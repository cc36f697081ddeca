#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>

class QWidget;

namespace platform {
class UserDefaults;
}

// The main window's frame: its size at start-up (never below the minimum, at most three quarters of the
// screen, always centred), the frame remembered between runs, and full screen, with what must happen as
// the window goes into it and comes out of it.
class RKWindowFrame : public QObject {
    Q_OBJECT

public:
    static constexpr QSize kMinimumSize{960, 665};
    static constexpr double kScreenFactor = 0.75;

    // What the window's full-screen changes set off.
    struct Hooks {
        std::function<bool()> isPreferenceWindowVisible;
        std::function<void()> closePreferenceWindow;
        std::function<void()> showPreferencePanel;
        std::function<void()> didExitFullScreen;
    };

    RKWindowFrame(QWidget *window, platform::UserDefaults &defaults);
    ~RKWindowFrame() override;

    void setHooks(Hooks hooks) { mHooks = std::move(hooks); }

    // The size the window starts with on a screen of the size, with or without a remembered frame.
    static QSize startUpSize(QSize screen, std::optional<QSize> saved);
    static QSize currentScreenResolutionSize(QSize screen);
    static QString frameString(const QRect &frame);
    static QRect frameFromString(const QString &text);
    // Sizes and centres the window on the screen, from the remembered frame if there is one.
    void applyStartUpFrame(const QRect &screen);
    void saveFrame();

    bool isFullScreen() const { return mIsAppInFullScreen; }
    void enterFullScreen();
    void exitFullScreen();
    void toggleFullScreen();
    // The window closes: whether it was in full screen is remembered for the next showing.
    void windowWillClose();
    // Before the window is brought forward: a window that closed in full screen gets its old frame.
    void restoreFrameForShowing();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> mWindow;
    platform::UserDefaults &mDefaults;
    Hooks mHooks;
    bool mIsAppInFullScreen = false;
    bool mPreferenceWindowWasOpen = false;
    bool mWasFullScreen = false;
};
