/*
 * Keeps an account's settings, its identifier and validity included, in the one mAccountInfo
 * dictionary that the setters write and the getters read back, so a missing key reads as an empty
 * string or false. New values can be merged in without touching the other keys. When a request
 * ends in a refused sign-in, signOutWhenRefused() clears the validity flag and has the accounts
 * manager save the list.
 */
#include "NetworkInteraction/RKAccount.h"

#include "NetworkInteraction/RKAccountsManager.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKRequestCallback.h"
#include "NetworkInteraction/RKSiteInterface.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAccounts)

RKAccount::RKAccount(const QVariantMap &info) : mAccountInfo(info)
{
    // A value already in the dictionary wins, even 0; the default fills in only a missing key.
    if (!mAccountInfo.contains(kOpenURLAfterPublishing))
        mAccountInfo.insert(kOpenURLAfterPublishing, openURLDefaultValue());
}

void RKAccount::setAccountId(const QString &accountId)
{
    mAccountInfo.insert(kAccountIdKey, accountId);
}

QString RKAccount::getAccountId() const
{
    return mAccountInfo.value(kAccountIdKey).toString();
}

void RKAccount::setAccountName(const QString &name)
{
    mAccountInfo.insert(kAccountName, name);
}

QString RKAccount::accountName() const
{
    return mAccountInfo.value(kAccountName).toString();
}

void RKAccount::setIsValidated(bool validated)
{
    mAccountInfo.insert(kIsValid, validated);
}

bool RKAccount::isValidated() const
{
    return mAccountInfo.value(kIsValid).toBool();
}

bool RKAccount::signOutWhenRefused(const RKRequestCallback &callback)
{
    // A batch reports its failures as rows of errorList and leaves error unset, so both places are
    // searched.
    bool refused = isSignInRefused(callback.error.userInfo());
    for (const QVariant &row : callback.errorList)
        refused =
            refused || isSignInRefused(row.toMap().value(kErrorDetails).value<platform::Error>().userInfo());
    // An account already signed out returns false here, so further refusals do not save the
    // accounts again.
    if (!refused || !isValidated())
        return false;
    // The service has forgotten the sign-in: the account is offered for signing in again, and no longer
    // as a destination.
    setIsValidated(false);
    qCInfo(lcAccounts).noquote() << "account" << getAccountId()
                                 << "is signed out: the service no longer takes its sign-in";
    RKAccountsManager::sharedAccountsManager()->saveAccounts();
    return true;
}

QString RKAccount::siteId() const
{
    return mAccountInfo.value(kPublishSiteId).toString();
}

void RKAccount::updateAccountWithInfo(const QVariantMap &info)
{
    for (auto entry = info.begin(); entry != info.end(); ++entry)
        mAccountInfo.insert(entry.key(), entry.value());
}

void RKAccount::updateProperty(const QString &key, const QVariant &value)
{
    // An invalid QVariant changes nothing, so this cannot remove a key; an empty string is valid
    // and overwrites the old value.
    if (value.isValid())
        mAccountInfo.insert(key, value);
}

QString RKAccount::getCategoryNameAtIndex(int) const
{
    return {};
}
