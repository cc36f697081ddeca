/*
 * Keeps the Tumblr access token in the keyring as two entries. A JSON record under a fixed key
 * names the service and account of the second entry, which holds the secret; restoring reads the
 * record first and follows it.
 */
#include "Plugins/Tumblr/BFSessionLoginInfo.h"

#include "NetworkInteraction/RKSiteIds.h"
#include "Plugins/Shared/RKPluginKeychain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTumblrStore, "ravik.plugins.tumblr")

std::shared_ptr<BFSessionLoginInfo> BFSessionLoginInfo::restoreAuthenticationInfo()
{
    const std::optional<QString> record = RKPluginKeychain::findPassword(kTumblrSiteId, kTumblrStoreKey);
    if (!record)
        return nullptr;
    // A record that does not parse gives an empty object, so host and key come out empty and the
    // check on the key below turns it away.
    const QJsonObject fields = QJsonDocument::fromJson(record->toUtf8()).object();
    const QString host = fields.value(QStringLiteral("tumblrhost")).toString();
    const QString key = fields.value(QStringLiteral("tumblUserId")).toString();
    platform::Error error;
    const std::optional<QString> secret = RKPluginKeychain::findPassword(host, key, &error);
    if (!secret) {
        // A secret that is merely absent is not logged, just a keyring that failed.
        if (error)
            qCWarning(lcTumblrStore).noquote()
                << "Error getting password from keychain:" << error.localizedDescription();
        return nullptr;
    }
    if (key.isEmpty() || secret->isEmpty())
        return nullptr;
    return std::make_shared<BFSessionLoginInfo>(host, key, *secret);
}

bool BFSessionLoginInfo::saveCredentials() const
{
    const QJsonObject fields{{QStringLiteral("tumblrhost"), mHost},
                             {QStringLiteral("tumblUserId"), tokenKey}};
    platform::Error error;
    // The secret is not written if the record fails. If the secret fails, the record stays behind,
    // and a restore that finds no secret for it returns null.
    if (!RKPluginKeychain::storePassword(
            kTumblrSiteId, kTumblrStoreKey,
            QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)), &error) ||
        !RKPluginKeychain::storePassword(mHost, tokenKey, mToken, &error)) {
        qCWarning(lcTumblrStore).noquote()
            << "Error saving to keychain:" << error.localizedDescription() << error.code();
        return false;
    }
    return true;
}

void BFSessionLoginInfo::deleteCredentials() const
{
    RKPluginKeychain::deletePassword(kTumblrSiteId, kTumblrStoreKey);
    RKPluginKeychain::deletePassword(mHost, tokenKey);
}
