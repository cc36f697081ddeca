/*
 * Keeps one active account and the controls common to the settings views in step. A click writes
 * into the account's properties, and refreshUI then reads them back into the check box; changes
 * announced by notification take the same route. For the sign-in button this code just chooses
 * between signOut and signIn, and the overrides do the work.
 */
#include "NetworkInteraction/RKSitePrefCommonController.h"

#include "NetworkInteraction/RKAccount.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

RKSitePrefCommonController::RKSitePrefCommonController(RKShareDelegate *shareDelegate, QObject *parent)
    : QObject(parent), mShareDelegate(shareDelegate)
{
    platform::NotificationCenter::defaultCenter().addObserver(
        kPublishPropertyChangedNotification, nullptr,
        [this](const platform::Notification &notification) {
            // The active account can change after the observer is registered, so the sender is
            // compared at delivery. The pointer serves as an identity and is not dereferenced.
            if (!mActiveAccount || notification.object != static_cast<const void *>(mActiveAccount.get()))
                return;
            const QVariantMap changes = notification.userInfo;
            for (auto entry = changes.begin(); entry != changes.end(); ++entry)
                mActiveAccount->updateProperty(entry.key(), entry.value());
            // Virtual, so a subclass's own controls are refreshed too.
            refreshUI();
        },
        this);
}

RKSitePrefCommonController::~RKSitePrefCommonController()
{
    // The observer's lambda captures this, so it must be gone before the object is.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

QVariantMap *RKSitePrefCommonController::getActiveAccountInfo()
{
    // Points into the account itself, so it must not be kept once the active account changes.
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

void RKSitePrefCommonController::addFieldLabel(QWidget *view, const QString &key, int y, int width)
{
    auto *shown = new QLabel(platform::localized(key), view);
    shown->setGeometry(0, y, width, 26);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

QLineEdit *RKSitePrefCommonController::addTextField(QWidget *view, const char *name, QRect frame)
{
    auto *made = new QLineEdit(view);
    made->setObjectName(QString::fromLatin1(name));
    made->setGeometry(frame);
    return made;
}

void RKSitePrefCommonController::renameActiveAccount(const QString &name)
{
    if (!mActiveAccount)
        return;
    mActiveAccount->setAccountName(name);
    if (mShareDelegate)
        mShareDelegate->refreshAccountName();
}

void RKSitePrefCommonController::setOpenURLCheckBox(QCheckBox *box)
{
    mOpenURLAfterPublishing = box;
    // clicked fires for the person's clicks and not for setChecked, so refreshUI does not call
    // back into the action.
    connect(box, &QCheckBox::clicked, this, [this] { openURLAfterPublishingAction(); });
}

void RKSitePrefCommonController::refreshUI()
{
    if (!mActiveAccount)
        return;
    // Without this, a missing property would read as 0 and show the box unchecked, whatever the
    // view's default.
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

void RKSitePrefCommonController::authenticateAccount()
{
    if (!mActiveAccount)
        return;
    if (mActiveAccount->isValidated()) {
        signOut();
        updateUIForAccountStatus();
        return;
    }
    // Must run before signIn: an override may disable the button while it waits, and a later
    // update could enable it again.
    updateUIForAccountStatus();
    signIn();
}
