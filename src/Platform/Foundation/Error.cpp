#include "Platform/Foundation/Error.h"

namespace platform {

Error::Error(QString domain, qint64 code, QVariantMap userInfo)
    : mDomain(std::move(domain)), mCode(code), mUserInfo(std::move(userInfo))
{
}

Error Error::withDescription(const QString &domain, qint64 code, const QString &description)
{
    return Error(domain, code, {{kLocalizedDescriptionKey, description}});
}

QString Error::localizedDescription() const
{
    const QVariant description = mUserInfo.value(kLocalizedDescriptionKey);
    if (description.isValid())
        return description.toString();
    return QStringLiteral("The operation couldn't be completed. (%1 error %2.)").arg(mDomain).arg(mCode);
}

} // namespace platform
