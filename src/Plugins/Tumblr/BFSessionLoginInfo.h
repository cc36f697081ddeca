#pragma once

#include <QString>

#include <memory>

// The access token of the Tumblr sign-in, kept between launches in the keyring only: its key under the
// record "KTSValues" (with the keyring service the secret is under, "tumblrhost", and the key,
// "tumblUserId"), its secret under that service and key.
class BFSessionLoginInfo {
public:
    BFSessionLoginInfo(QString host, QString tokenKey, QString tokenSecret)
        : mHost(std::move(host)), tokenKey(std::move(tokenKey)), mToken(std::move(tokenSecret))
    {
    }

    // The stored record; null when none is stored or its secret is gone.
    static std::shared_ptr<BFSessionLoginInfo> restoreAuthenticationInfo();
    bool saveCredentials() const;
    void deleteCredentials() const;

    QString mHost;
    QString tokenKey;
    QString mToken;
};

inline const QString kTumblrStoreKey = QStringLiteral("KTSValues");
