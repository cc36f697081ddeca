#pragma once

#include "NetworkInteraction/RKAppPublishDelegate.h"

#include <QString>
#include <QVariantList>

// What the remote folder browser is told by the account it browses: a folder's entries, each
// {"ResourceName", "ResourcePermission", "ResourceDirectory"}; errors and the end of a sign-in come through
// the publish delegate's callbacks.
class RKFTPBrowserDelegate : public RKAppPublishDelegate {
public:
    virtual void serverDidLoadContentsOfDirectry(const QVariantList &entries, const QString &folder) = 0;

    // A browser reports no uploads.
    void didErrorOccuredWhileUpload(const QVariantList &, const QVariantMap &, RKAccount *) override {}
    bool shouldCancelUpload() override { return false; }
};

// What the remote folder browser asks of the account it browses. Its requests run beside the account's
// upload and sign-in, never in their place.
class RKFTPBrowserDatasource {
public:
    virtual ~RKFTPBrowserDatasource() = default;

    virtual void changeRemoteDirectory(const QString &path) = 0;
    virtual void createFolder(const QString &name, const QString &parentPath) = 0;
    virtual void setBrowserDelegate(RKFTPBrowserDelegate *delegate) = 0;
    virtual void addDestination(const QString &path) = 0;
    virtual void flushFileFetchRequests() = 0;
    virtual QString remoteHome() const = 0;
    virtual bool canHandleNetworkError() const = 0;
    // Whether the account holds an open connection; nullopt when it keeps none.
    virtual std::optional<bool> isConnected() const { return std::nullopt; }
};

inline const QString kFileList = QStringLiteral("FileList");
inline const QString kResourceName = QStringLiteral("ResourceName");
inline const QString kResourcePermission = QStringLiteral("ResourcePermission");
inline const QString kResourceDirectory = QStringLiteral("ResourceDirectory");
inline const QString kHomeDirectory = QStringLiteral("HomeDirectory");
inline const QString kDestinationList = QStringLiteral("DestinationList");
inline const QString kFilePath = QStringLiteral("FilePath");
inline const QString kLocationName = QStringLiteral("LocationName");
inline const QString kFTPLocationAdded = QStringLiteral("FTPLocationAdded");
inline const QString kDirectoryName = QStringLiteral("DirectoryName");
inline const QString kRequestId = QStringLiteral("RequestId");
