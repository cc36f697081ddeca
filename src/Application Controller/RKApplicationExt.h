#pragma once

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;
class RKAppStatus;

inline const QString RKAppEnabledStateChangeNotification =
    QStringLiteral("RKAppEnabledStateChangeNotification");

// The main application's application object. Adds an application-wide enabled flag that switches off
// all input and every menu item at once (the helper does so around a modal alert of its own), the pair of
// main menus, a short path to the status bits, and the key filter that hands some keys to the helper and
// to capture overlays before, or instead of, normal dispatch.
class RKApplicationExt : public QApplication {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled)

public:
    // Virtual key codes the filter looks at.
    static constexpr int kLetterIKeyCode = 34;

    RKApplicationExt(int &argc, char **argv);

    bool enabled() const { return mEnabled; }
    // Posts the change notification only when the value changes.
    void setEnabled(bool enabled);

    // The main menu shown once the start-up checks are through, and the one shown before.
    QMenuBar *appMenu() const { return rk_appMenu; }
    QMenuBar *inactiveAppMenu() const { return rk_inactiveAppMenu; }
    void setAppMenu(QMenuBar *menu) { rk_appMenu = menu; }
    void setInactiveAppMenu(QMenuBar *menu) { rk_inactiveAppMenu = menu; }
    QWidget *appWindow() const { return mAppWindow; }
    void setAppWindow(QWidget *window) { mAppWindow = window; }
    RKAppStatus *appStatus();

    // False for every item while switched off; the quit item only while no modal window runs; any other
    // item as the standard validation answers.
    bool validateMenuItem(const QAction *item, bool standardAnswer) const;
    static void markAsTerminateItem(QAction *item);
    static bool isTerminateItem(const QAction *item);

    // What the key filter asks of the application controller.
    struct KeyRouting {
        // A timed capture counts down in the helper (asked over the link; false without one).
        std::function<bool()> isTimedCaptureInProgress;
        // Hands a virtual key code to the helper.
        std::function<void(int keyCode)> handleEvent;
        // Collects the support information (Control-Option-Command-I).
        std::function<void()> copyInfo;
    };
    void setKeyRouting(KeyRouting routing) { mKeyRouting = std::move(routing); }

    // The filter. Receivers are windows (the first delivery of every input event) or widgets.
    bool notify(QObject *receiver, QEvent *event) override;

    // The input events that a switched-off application drops.
    static bool isInputEvent(const QEvent *event);

private:
    bool filterKeyEvent(QObject *receiver, QEvent *event);

    bool mEnabled = true;
    RKAppStatus *rk_AppStatus = nullptr;
    QPointer<QMenuBar> rk_appMenu;
    QPointer<QMenuBar> rk_inactiveAppMenu;
    QPointer<QWidget> mAppWindow;
    KeyRouting mKeyRouting;
};
