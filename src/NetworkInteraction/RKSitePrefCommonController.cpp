#include "NetworkInteraction/RKSitePrefCommonController.h"

#include "NetworkInteraction/RKAccount.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QCheckBox>

RKSitePrefCommonController::RKSitePrefCommonController(RKShareDelegate *shareDelegate, QObject *parent)
    : QObject(parent), mShareDelegate(shareDelegate)
{
    platform::NotificationCenter::defaultCenter().addObserver(
        kPublishPropertyChangedNotification, nullptr,
        [this](const platform::Notification &notification) {
            if (!mActiveAccount || notification.object != static_cast<const void *>(mActiveAccount.get()))
                return;
            const QVariantMap changes = notification.userInfo;
            for (auto entry = changes.begin(); entry != changes.end(); ++entry)
                mActiveAccount->updateProperty(entry.key(), entry.value());
            refreshUI();
        },
        this);
}

RKSitePrefCommonController::~RKSitePrefCommonController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

QVariantMap *RKSitePrefCommonController::getActiveAccountInfo()
{
    return mActiveAccount ? &mActiveAccount->getAccountInfo() : nullptr;
}

void RKSitePrefCommonController::loadAccount(const std::shared_ptr<RKAccount> &account, QWidget *)
{
    mActiveAccount = account;
}

QWidget *RKSitePrefCommonController::getAppWindow()
{
    return mShareDelegate ? mShareDelegate->preferenceWindow() : nullptr;
}

void RKSitePrefCommonController::setOpenURLCheckBox(QCheckBox *box)
{
    mOpenURLAfterPublishing = box;
    connect(box, &QCheckBox::clicked, this, [this] { openURLAfterPublishingAction(); });
}

void RKSitePrefCommonController::refreshUI()
{
    if (!mActiveAccount)
        return;
    if (!mActiveAccount->getAccountInfo().contains(kOpenURLAfterPublishing))
        mActiveAccount->updateProperty(kOpenURLAfterPublishing, defaulURLPublishingValue());
    if (mOpenURLAfterPublishing)
        mOpenURLAfterPublishing->setChecked(
            mActiveAccount->getPropertyforkey(kOpenURLAfterPublishing).toInt() == 1);
}

void RKSitePrefCommonController::openURLAfterPublishingAction()
{
    if (!mActiveAccount || !mOpenURLAfterPublishing)
        return;
    mActiveAccount->updateProperty(kOpenURLAfterPublishing, mOpenURLAfterPublishing->isChecked() ? 1 : 0);
    refreshUI();
}
