#include "NetworkInteraction/RKAccount.h"

#include "NetworkInteraction/RKSiteInterface.h"

RKAccount::RKAccount(const QVariantMap &info) : mAccountInfo(info)
{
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
    if (value.isValid())
        mAccountInfo.insert(key, value);
}

QString RKAccount::getCategoryNameAtIndex(int) const
{
    return {};
}
