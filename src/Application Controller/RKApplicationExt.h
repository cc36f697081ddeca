#pragma once

#include "Application Controller/RKKeyFilter.h"

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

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
    RKApplicationExt(int &argc, char **argv);

    bool enabled() const { return mEnabled; }
    // Posts the change notification only when the value changes.
    void setEnabled(bool enabled);

    // The main menu shown once the start-up checks are through, and the one shown before.
    QMenuBar *appMenu() const { return rk_appMenu; }
    QMenuBar *inactiveAppMenu() const { return rk_inactiveAppMenu; }
    void setAppMenu(QMenuBar *menu) { rk_appMenu = menu; }
    void setInactiveAppMenu(QMenuBar *menu) { rk_inactiveAppMenu = menu; }
    QWidget *appWindow() const { return mKeyFilter.appWindow(); }
    void setAppWindow(QWidget *window) { mKeyFilter.setAppWindow(window); }
    RKAppStatus *appStatus();

    // False for every item while switched off; the quit item only while no modal window runs; any other
    // item as the standard validation answers.
    bool validateMenuItem(const QAction *item, bool standardAnswer) const;
    static void markAsTerminateItem(QAction *item);
    static bool isTerminateItem(const QAction *item);

    // What the key filter asks of the application controller.
    using KeyRouting = RKKeyFilter::KeyRouting;
    void setKeyRouting(KeyRouting routing) { mKeyFilter.setKeyRouting(std::move(routing)); }

    // The filter. Receivers are windows (the first delivery of every input event) or widgets.
    bool notify(QObject *receiver, QEvent *event) override;

    // The input events that a switched-off application drops.
    static bool isInputEvent(const QEvent *event);

private:
    bool mEnabled = true;
    RKAppStatus *rk_AppStatus = nullptr;
    QPointer<QMenuBar> rk_appMenu;
    QPointer<QMenuBar> rk_inactiveAppMenu;
    RKKeyFilter mKeyFilter{
        [this](QObject *receiver, QEvent *event) { QApplication::notify(receiver, event); }};
};
