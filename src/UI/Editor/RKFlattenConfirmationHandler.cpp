#include "UI/Editor/RKFlattenConfirmationHandler.h"

#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

RKFlattenConfirmationHandler::~RKFlattenConfirmationHandler()
{
    if (mAlert) {
        mAlert->disconnect();
        mAlert->deleteLater();
    }
}

void RKFlattenConfirmationHandler::informFlattenPendingState(RKFlattenConfirmationDelegate *delegate,
                                                             QWidget *window)
{
    if (mAlert) {
        mAlert->disconnect();
        mAlert->deleteLater();
    }
    mSelfDelegate = delegate;
    auto *alert = new QMessageBox(window);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(platform::localized(kflattenConfirmTitle));
    alert->setInformativeText(platform::localized(kFlattenConfirmMessage));
    QPushButton *confirm =
        alert->addButton(platform::localized(kFlattenConfirmButton), QMessageBox::AcceptRole);
    alert->addButton(platform::localized(kFlattenCancel), QMessageBox::RejectRole);
    alert->setDefaultButton(confirm);
    auto *suppression = new QCheckBox(platform::localized(QStringLiteral("DONT_SHOW_AGAIN")), alert);
    suppression->setChecked(false);
    alert->setCheckBox(suppression);
    QObject::connect(alert, &QMessageBox::finished, alert, [this, alert, confirm, suppression](int) {
        const bool confirmed = alert->clickedButton() == confirm;
        mAlert = nullptr;
        sheetDidEnd(confirmed ? 1 : 0, suppression->isChecked());
    });
    mAlert = alert;
    alert->open();
}

void RKFlattenConfirmationHandler::sheetDidEnd(int returnCode, bool suppressionChecked)
{
    RKFlattenConfirmationDelegate *delegate = mSelfDelegate;
    if (returnCode == 1) {
        if (delegate)
            delegate->flattenDiscardedOption();
        platform::UserDefaults::standardUserDefaults().setObject(!suppressionChecked, kFlattenPendingMsg);
    } else if (delegate) {
        delegate->flattenCancelOption();
    }
}
