/*
 * Carries keyring calls over to the main thread and brings their results back to the calling
 * thread.
 */
#include "Plugins/Shared/RKPluginKeychain.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Security/Keychain.h"

namespace RKPluginKeychain {

bool storePassword(const QString &service, const QString &account, const QString &password,
                   platform::Error *error)
{
    bool stored = false;
    // The block writes to a local by reference and the result is returned right after, so it must
    // have ended before this call returns; the other two functions depend on the same.
    platform::onMainThread(
        [&] { stored = platform::keychain::storePassword(service, account, password, error); }, true);
    return stored;
}

std::optional<QString> findPassword(const QString &service, const QString &account, platform::Error *error)
{
    std::optional<QString> found;
    platform::onMainThread([&] { found = platform::keychain::findPassword(service, account, error); }, true);
    return found;
}

bool deletePassword(const QString &service, const QString &account)
{
    bool deleted = false;
    platform::onMainThread([&] { deleted = platform::keychain::deletePassword(service, account); }, true);
    return deleted;
}

} // namespace RKPluginKeychain
