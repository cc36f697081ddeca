#include "NetworkInteraction/KeyChainCreator.h"

#include "Platform/Security/Keychain.h"

namespace {

// The service name older items were written under: its first 11 bytes.
QString shortenedService(const QString &service)
{
    const QByteArray bytes = service.toUtf8();
    return bytes.size() > 11 ? QString::fromUtf8(bytes.left(11)) : QString();
}

} // namespace

bool KeyChainCreator::addToKeyChainUser(const QString &account, const QString &password,
                                        const QString &service, platform::Error *error)
{
    if (!platform::keychain::storePassword(service, account, password, error))
        return false;
    // An item under the shortened name would be found before nothing else: the full name now holds it.
    const QString shortened = shortenedService(service);
    if (!shortened.isEmpty())
        platform::keychain::deletePassword(shortened, account);
    return true;
}

bool KeyChainCreator::getFromKeyChainUser(const QString &account, QString &password, const QString &service)
{
    std::optional<QString> found = platform::keychain::findPassword(service, account);
    const QString shortened = shortenedService(service);
    if (!found && !shortened.isEmpty())
        found = platform::keychain::findPassword(shortened, account);
    if (!found)
        return false;
    password = *found;
    return true;
}

bool KeyChainCreator::removeFromKeyChainUser(const QString &account, const QString &service,
                                             platform::Error *error)
{
    bool removed = platform::keychain::deletePassword(service, account, error);
    const QString shortened = shortenedService(service);
    if (!shortened.isEmpty())
        removed = platform::keychain::deletePassword(shortened, account) && removed;
    return removed;
}
