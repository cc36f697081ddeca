/*
 * Asks the user about the missing shortcut and passes an accepting answer on to the delegate. The
 * pointer to the open dialog is the state that links the calls: while it is set, a new request
 * raises that dialog, and both the answer and the dialog's destruction clear it.
 */
#include "Preferences/RKHotKeyErrorHandler.h"

#include "Platform/Foundation/Localization.h"
#include "UI/RKErrorPresenter.h"

#include <QDialog>

RKHotKeyErrorHandler *RKHotKeyErrorHandler::sharedErrorHandler()
{
    static RKHotKeyErrorHandler handler;
    return &handler;
}

void RKHotKeyErrorHandler::informMenuPreferenceNotSet(RKHotKeyErrorHandlerDelegate *delegate,
                                                      QWidget *mainWindow)
{
    // Replaced even while the alert is up, so the answer goes to the latest caller. The delegate
    // is not owned and has to outlive the question.
    mDelegate = delegate;
    if (mAlert) {
        mAlert->raise();
        mAlert->activateWindow();
        return;
    }
    RKQuestion question;
    question.title = platform::localized(QStringLiteral("MenuAlertTitle"));
    question.message = platform::localized(QStringLiteral("MenuAlertBody"));
    question.buttons = {{platform::localized(QStringLiteral("GoToPreference")), RKQuestion::Role::Accept},
                        {platform::localized(QStringLiteral("Cancel")), RKQuestion::Role::Reject}};
    question.escapeButton = 1;
    question.window = mainWindow;
    QDialog *alert = RKErrorPresenter::sharedPresenter()->ask(question, [this](const RKAnswer &answer) {
        mAlert = nullptr;
        alertDidEnd(answer.button == 0 ? 1 : 0);
    });
    // The comparison keeps the late destruction of an old dialog from clearing the pointer to a
    // newer one.
    QObject::connect(alert, &QObject::destroyed, [this, alert] {
        if (mAlert == alert)
            mAlert = nullptr;
    });
    mAlert = alert;
}

void RKHotKeyErrorHandler::alertDidEnd(int returnCode)
{
    if (returnCode == 1 && mDelegate)
        mDelegate->showShortcutPreference();
}
