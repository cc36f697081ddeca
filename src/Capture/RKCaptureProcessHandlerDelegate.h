#pragma once

#include <QString>
#include <QVariantList>

class QWidget;

// What the helper link asks of the application shell: its window, its state and the commands that
// belong to it. Every answer has a neutral default, so the link works before the shell provides one.
class RKCaptureProcessHandlerDelegate {
public:
    virtual ~RKCaptureProcessHandlerDelegate() = default;

    virtual bool isApplicationWindowVisible() const { return false; }
    virtual void orderOutApplicationWindow() {}
    virtual void showRavik() {}
    virtual void updateFirstResponder() {}
    virtual bool isApplicationActive() const { return false; }
    // Switched off (around the helper's own alerts), or busy with a modal window or a sheet.
    virtual bool isApplicationEnabled() const { return true; }
    virtual bool hasModalWindowOrSheet() const { return false; }
    // Whether the command for the person's own browser page (capture it, open it here) can act now.
    virtual bool validateWebcaptureMenuItem(const QString &) const { return false; }
    virtual void activateApplication() {}
    virtual void hideApplication() {}
    virtual void unhideApplication() {}
    virtual void terminateApplication() {}
    virtual bool isApplicationRunningInFullScreen() const { return false; }
    virtual bool isFirstRun() const { return false; }
    virtual bool isPreferenceWindowVisible() const { return false; }
    virtual void hidePreferenceWindow() {}
    virtual void unhidePreferenceWindow() {}
    // The main window, which carries the link's sheets (null: they show as windows of their own).
    virtual QWidget *mainWindowForSheets() const { return nullptr; }
    // Opens the shortcut pane of the preferences.
    virtual void showShortcutPreference() {}
    virtual int ravikBrowserWindowNumber() const { return 0; }
    virtual void updateRecordingUIForState(int state) { (void)state; }
    // The link to the helper went away (the helper quit or died).
    virtual void helperLinkDidDie() {}
    // The recording has ended: the application leaves its recording interface.
    virtual void endRecordingSession() {}
    // The modal alert of a capture that brought no picture.
    virtual void reportCaptureFailure() {}
    // Shell commands the helper's menus forward (menu items travel as their values).
    virtual void performCommand(const QString &operation, const QVariantList &arguments)
    {
        (void)operation;
        (void)arguments;
    }
};
