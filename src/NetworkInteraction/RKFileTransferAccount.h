#pragma once

#include "NetworkInteraction/RKAccount.h"
#include "NetworkInteraction/RKFTPBrowserDatasource.h"

#include <optional>

// What FTP and SFTP accounts share: the server's password in the keyring (never in the settings file), the
// destination folders chosen for uploads, and the path of a destination under the server's home folder.
class RKFileTransferAccount : public RKAccount, public RKFTPBrowserDatasource {
public:
    explicit RKFileTransferAccount(const QVariantMap &info);

    int openURLDefaultValue() const override { return 0; }

    std::optional<QVariantMap> getUserDefaultsData() const override;
    void readSecureData() override;
    bool saveSecureData() override;
    void deleteSecureData() override;
    // The password of the single FTP record older versions kept: service "FTP", account the user name.
    void readOldVersionSecureData();

    QVariantList getCategories() const override;
    QString getCategoryNameAtIndex(int index) const override;

    void addDestination(const QString &path) override;
    QString remoteHome() const override { return mAccountInfo.value(kHomeDirectory).toString(); }
    static QString getRootPath() { return QStringLiteral("/"); }

    // The destination as a path under the home folder ("/" for the home folder itself), matched by whole
    // path components; nullopt when it does not lie under it or no home folder is known.
    static std::optional<QString> getConvertedPath(const QString &home, const QString &path);
    std::optional<QString> getConvertedPath(const QString &path) const
    {
        return getConvertedPath(remoteHome(), path);
    }
};

inline const QString kUserName = QStringLiteral("UserName");
inline const QString kPassword = QStringLiteral("password");
inline const QString kProtocolURL = QStringLiteral("ProtocolURL");
inline const QString kProtocolPortNumber = QStringLiteral("ProtocolPortNumber");
inline const QString kWebAddress = QStringLiteral("WebAddress");
inline const QString kAppendPathsToBaseURL = QStringLiteral("AppendPathsToBaseURL");
