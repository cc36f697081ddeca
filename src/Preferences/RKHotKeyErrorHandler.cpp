#include "Preferences/RKHotKeyErrorHandler.h"

#include "Platform/Foundation/Localization.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

RKHotKeyErrorHandler *RKHotKeyErrorHandler::sharedErrorHandler()
{
    static RKHotKeyErrorHandler handler;
    return &handler;
}

void RKHotKeyErrorHandler::informMenuPreferenceNotSet(RKHotKeyErrorHandlerDelegate *delegate,
                                                      QWidget *mainWindow)
{
    mDelegate = delegate;
    if (mAlert) {
        mAlert->raise();
        mAlert->activateWindow();
        return;
    }
    auto *alert = new QMessageBox(mainWindow);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(platform::localized(QStringLiteral("MenuAlertTitle")));
    alert->setInformativeText(platform::localized(QStringLiteral("MenuAlertBody")));
    QPushButton *goToPreference =
        alert->addButton(platform::localized(QStringLiteral("GoToPreference")), QMessageBox::AcceptRole);
    QPushButton *cancel =
        alert->addButton(platform::localized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    alert->setDefaultButton(goToPreference);
    alert->setEscapeButton(cancel);
    // A sheet: modal to the main window only, so the rest of the program keeps running.
    alert->setWindowModality(mainWindow ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(alert, &QMessageBox::buttonClicked, alert,
                     [this, alert, goToPreference](QAbstractButton *b) {
                         if (mAlert == alert)
                             mAlert = nullptr;
                         alertDidEnd(b == goToPreference ? 1 : 0);
                     });
    QObject::connect(alert, &QObject::destroyed, [this, alert] {
        if (mAlert == alert)
            mAlert = nullptr;
    });
    mAlert = alert;
    alert->open();
}

void RKHotKeyErrorHandler::alertDidEnd(int returnCode)
{
    if (returnCode == 1 && mDelegate)
        mDelegate->showShortcutPreference();
}
