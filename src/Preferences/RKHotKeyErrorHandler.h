#pragma once

class QDialog;
class QWidget;

// Who is told when the user chooses to set the missing shortcut.
class RKHotKeyErrorHandlerDelegate {
public:
    virtual ~RKHotKeyErrorHandlerDelegate() = default;
    virtual void showShortcutPreference() = 0;
};

// Tells the user that the menu capture cannot run without a shortcut. One shared instance, main thread only.
class RKHotKeyErrorHandler {
public:
    static RKHotKeyErrorHandler *sharedErrorHandler();
    RKHotKeyErrorHandler(const RKHotKeyErrorHandler &) = delete;
    RKHotKeyErrorHandler &operator=(const RKHotKeyErrorHandler &) = delete;

    // Keeps the delegate and shows the alert as a sheet on mainWindow (a window of its own without one).
    // The default button ("GoToPreference") sends the delegate showShortcutPreference; any other does
    // nothing. While the alert is up a further request only brings it to the front.
    void informMenuPreferenceNotSet(RKHotKeyErrorHandlerDelegate *delegate, QWidget *mainWindow);

    // The alert on screen, or null.
    QDialog *alert() const { return mAlert; }

private:
    RKHotKeyErrorHandler() = default;
    void alertDidEnd(int returnCode);

    RKHotKeyErrorHandlerDelegate *mDelegate = nullptr;
    QDialog *mAlert = nullptr;
};
