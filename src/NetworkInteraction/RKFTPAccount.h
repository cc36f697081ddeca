#pragma once

#include "NetworkInteraction/RKFileTransferAccount.h"
#include "NetworkInteraction/RKRequest.h"

// An FTP server as a destination. Every operation is a typed request of the FTP site; sign-in, upload and
// the folder browser each keep a slot of their own, so that browsing never stops or takes over an upload.
class RKFTPAccount : public RKFileTransferAccount {
public:
    explicit RKFTPAccount(const QVariantMap &info);
    ~RKFTPAccount() override;

    void authenticateWithDelegate(RKAppPublishDelegate *delegate) override;
    void publishItems(const QList<QVariantMap> &items, const QVariantMap &info,
                      RKAppPublishDelegate *delegate) override;
    void cancelUpload() override;
    void waitForCancelledUpload() override;
    void cancelAuthenticationRequest() override;
    bool isAuthInProgress() const override { return mLoginRequest != nullptr; }

    void changeRemoteDirectory(const QString &path) override;
    void createFolder(const QString &name, const QString &parentPath) override;
    void setBrowserDelegate(RKFTPBrowserDelegate *delegate) override { mFileOperationDelegate = delegate; }
    void flushFileFetchRequests() override;
    bool canHandleNetworkError() const override { return true; }

    unsigned implementedCallbacks() const override { return DidPerform | DidErrorOccurred | DidCancel; }
    void didPerformWithInfo(const RKRequestCallback &callback, RKRequest &request) override;
    void didErrorOccurred(const RKRequestCallback &callback, RKRequest &request) override;
    void didCancelRequest(RKRequest &request) override;

private:
    std::shared_ptr<RKRequest> sendRequest(int64_t type, const QVariantMap &entries);
    void listAgainWhenOnline(const QString &path);
    void stopWatchingNetwork();

    RKFTPBrowserDelegate *mFileOperationDelegate = nullptr;
    QString mPendingFileFetchPath;
    std::shared_ptr<RKRequest> mLoginRequest;
    RKAppPublishDelegate *mLoginDelegate = nullptr;
    std::shared_ptr<RKRequest> mUploadRequest;
    RKAppPublishDelegate *requestDelegate = nullptr;
    QList<QVariantMap> mUploadItems;
    std::shared_ptr<RKRequest> mBrowserRequest;
    bool mWatchingNetwork = false;
};
