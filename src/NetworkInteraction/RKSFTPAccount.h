#pragma once

#include "NetworkInteraction/RKFileTransferAccount.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace platform {
class SerialQueue;
}

// An SFTP server as a destination. The account keeps one SSH session, used only from its own serial queue:
// signing in, listing, folder creation and uploads run there one after another and never on the main
// thread; each result comes back on the main thread to the caller that started it (sign-in, publish and
// browser each have their own). A server not known yet is trusted only when the person says so.
class RKSFTPAccount : public RKFileTransferAccount {
public:
    explicit RKSFTPAccount(const QVariantMap &info);
    ~RKSFTPAccount() override;

    void authenticateWithDelegate(RKAppPublishDelegate *delegate) override;
    void publishItems(const QList<QVariantMap> &items, const QVariantMap &info,
                      RKAppPublishDelegate *delegate) override;
    void cancelUpload() override;
    void cancelAuthenticationRequest() override { mLoginDelegate = nullptr; }
    bool isAuthInProgress() const override { return mAuthInProgress; }

    void changeRemoteDirectory(const QString &path) override;
    void createFolder(const QString &name, const QString &parentPath) override;
    void setBrowserDelegate(RKFTPBrowserDelegate *delegate) override { mFileOperationDelegate = delegate; }
    void flushFileFetchRequests() override {}
    bool canHandleNetworkError() const override { return false; }
    std::optional<bool> isConnected() const override { return mConnected; }

    // "sftp://" host [":" port] of the account's address and port.
    QString sessionAddress() const;

    // Files and folders made on the server.
    static constexpr int kFileMode = 0644;
    static constexpr int kFolderMode = 0755;

    struct Worker;

private:
    // Runs task on the queue with a session that is open (opening it first); the session's failure goes
    // to failed on the main thread instead.
    void withSession(QWidget *window, std::function<void(Worker &)> task,
                     std::function<void(const platform::Error &)> failed);
    void sessionOpened(const QString &home);

    std::shared_ptr<Worker> mWorker;
    std::unique_ptr<platform::SerialQueue> mQueue;
    RKAppPublishDelegate *mLoginDelegate = nullptr;
    RKAppPublishDelegate *mPublishDelegate = nullptr;
    RKFTPBrowserDelegate *mFileOperationDelegate = nullptr;
    QString mSelectedPathInBrowser;
    bool mConnected = false;
    bool mAuthInProgress = false;
    int mUploadGeneration = 0;
};
