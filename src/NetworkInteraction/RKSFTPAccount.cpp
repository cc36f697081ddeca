#include "NetworkInteraction/RKSFTPAccount.h"

#include "NetworkInteraction/RKAppPublishDelegate.h"
#include "NetworkInteraction/RKBatchRequest.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKFtpSftpUtility.h"
#include "NetworkInteraction/RKHostKeyQuestion.h"
#include "NetworkInteraction/RKPublishController.h"
#include "NetworkInteraction/RKPublishUtility.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/SerialQueue.h"
#include "Platform/Network/SftpSession.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <atomic>

Q_LOGGING_CATEGORY(lcSFTPAccount, "ravik.accounts.sftp")

// What the queue works with: the session and what a task needs to open it. Only the queue's tasks touch
// the session; the main thread sets the cancel flag.
struct RKSFTPAccount::Worker {
    platform::SftpSession session;
    RKHostKeyQuestion question;
    std::atomic<bool> cancelUpload{false};
};

RKSFTPAccount::RKSFTPAccount(const QVariantMap &info)
    : RKFileTransferAccount(info), mWorker(std::make_shared<Worker>()),
      mQueue(std::make_unique<platform::SerialQueue>(QStringLiteral("SFTP account")))
{
}

RKSFTPAccount::~RKSFTPAccount()
{
    // A question still open answers no, so the queue's last task ends and the queue can stop.
    mWorker->question.withdraw();
    mWorker->cancelUpload = true;
    mQueue.reset();
}

QString RKSFTPAccount::sessionAddress() const
{
    QString address = mAccountInfo.value(kProtocolURL).toString().trimmed();
    if (!address.startsWith(QLatin1String("sftp://"), Qt::CaseInsensitive))
        address.prepend(QStringLiteral("sftp://"));
    bool number = false;
    const int port = mAccountInfo.value(kProtocolPortNumber).toString().toInt(&number);
    if (number && port >= 1 && port <= 65535)
        address += u':' + QString::number(port);
    return address;
}

void RKSFTPAccount::withSession(QWidget *window, std::function<void(Worker &)> task,
                                std::function<void(const platform::Error &)> failed)
{
    const std::shared_ptr<Worker> worker = mWorker;
    const std::weak_ptr<RKAccount> account = weak_from_this();
    const QString address = sessionAddress();
    const QString user = mAccountInfo.value(kUserName).toString();
    const QString password = mAccountInfo.value(kPassword).toString();
    const QString knownHosts = QDir::homePath() + QStringLiteral("/.ssh/known_hosts");
    const QPointer<QWidget> parent(window);
    if (!mConnected)
        mAuthInProgress = true;
    mQueue->async([worker, account, address, user, password, knownHosts, parent, task, failed] {
        if (!worker->session.isOpen()) {
            platform::Error error;
            const bool opened = worker->session.open(
                address, user, password, knownHosts,
                [worker, parent](const QString &host, const QString &fingerprint) {
                    return worker->question.ask(parent, host, fingerprint);
                },
                &error);
            const QString home = opened ? worker->session.currentFolder() : QString();
            platform::onMainThread([account, opened, home, error, failed] {
                auto self = std::static_pointer_cast<RKSFTPAccount>(account.lock());
                if (!self)
                    return;
                self->mAuthInProgress = false;
                self->mConnected = opened;
                if (opened)
                    self->sessionOpened(home);
                else
                    failed(error);
            });
            if (!opened)
                return;
        }
        task(*worker);
        const bool open = worker->session.isOpen();
        platform::onMainThread([account, open] {
            if (auto self = std::static_pointer_cast<RKSFTPAccount>(account.lock()))
                self->mConnected = open;
        });
    });
}

void RKSFTPAccount::sessionOpened(const QString &home)
{
    if (!mAccountInfo.contains(kHomeDirectory) && !home.isEmpty())
        mAccountInfo.insert(kHomeDirectory, home);
}

void RKSFTPAccount::authenticateWithDelegate(RKAppPublishDelegate *delegate)
{
    mLoginDelegate = delegate;
    // A sign-in checks the credentials anew.
    const std::shared_ptr<Worker> worker = mWorker;
    mQueue->async([worker] { worker->session.close(); });
    mConnected = false;
    const std::weak_ptr<RKAccount> account = weak_from_this();
    withSession(
        delegate ? delegate->getAppWindow() : nullptr,
        [account](Worker &) {
            platform::onMainThread([account] {
                auto self = std::static_pointer_cast<RKSFTPAccount>(account.lock());
                if (!self)
                    return;
                if (RKAppPublishDelegate *delegate = std::exchange(self->mLoginDelegate, nullptr))
                    delegate->didEndWithInfo({}, self.get());
            });
        },
        [account](const platform::Error &error) {
            auto self = std::static_pointer_cast<RKSFTPAccount>(account.lock());
            if (!self)
                return;
            if (RKAppPublishDelegate *delegate = std::exchange(self->mLoginDelegate, nullptr))
                delegate->didErrorOccured(error, self.get());
        });
}

void RKSFTPAccount::publishItems(const QList<QVariantMap> &items, const QVariantMap &info,
                                 RKAppPublishDelegate *delegate)
{
    mPublishDelegate = delegate;
    mWorker->cancelUpload = false;
    const int generation = ++mUploadGeneration;
    const QString folder = info.value(kFilePath).toString();
    const QVariantMap accountInfo = mAccountInfo;
    const std::weak_ptr<RKAccount> account = weak_from_this();
    const auto deliver = [account,
                          generation](std::function<void(RKSFTPAccount &, RKAppPublishDelegate &)> call) {
        platform::onMainThread([account, generation, call] {
            auto self = std::static_pointer_cast<RKSFTPAccount>(account.lock());
            if (!self || generation != self->mUploadGeneration)
                return;
            if (RKAppPublishDelegate *delegate = std::exchange(self->mPublishDelegate, nullptr))
                call(*self, *delegate);
        });
    };
    withSession(
        delegate ? delegate->getAppWindow() : nullptr,
        [items, folder, accountInfo, deliver](Worker &worker) {
            QVariantMap result{{kFilePath, folder}};
            QVariantList rows;
            for (const QVariantMap &item : items) {
                if (worker.cancelUpload)
                    return;
                const QString file = item.value(kPublishImageUrl).toString();
                const QString name = QFileInfo(file).fileName();
                const QString key = item.value(kPublishDocument).toString();
                QString remote = folder;
                if (!remote.endsWith(u'/'))
                    remote += u'/';
                remote += name;
                platform::Error error;
                if (worker.session.uploadFile(file, remote, kFileMode, &error, &worker.cancelUpload)) {
                    result.insert(key, name);
                    continue;
                }
                if (worker.cancelUpload)
                    return;
                qCWarning(lcSFTPAccount).noquote() << "upload of" << name << "failed:" << error.domain()
                                                   << error.code() << error.localizedDescription();
                rows.append(QVariantMap{{kErrorDetails, QVariant::fromValue(error)},
                                        {kPublishDocument, key},
                                        {kFailedDocTitle, RKPublishUtility::failedTitleOfItem(item)}});
            }
            const bool anyArrived = result.size() > 1;
            const QVariantMap addresses =
                RKFtpSftpUtility::successInfoModifiedWithWebAddress(result, accountInfo);
            deliver([rows, addresses, anyArrived](RKSFTPAccount &self, RKAppPublishDelegate &delegate) {
                if (rows.isEmpty())
                    delegate.didEndWithInfo(addresses, &self);
                else
                    delegate.didErrorOccuredWhileUpload(rows, anyArrived ? addresses : QVariantMap(), &self);
            });
        },
        [deliver](const platform::Error &error) {
            deliver([error](RKSFTPAccount &self, RKAppPublishDelegate &delegate) {
                delegate.didErrorOccured(error, &self);
            });
        });
}

void RKSFTPAccount::cancelUpload()
{
    mWorker->cancelUpload = true;
    mPublishDelegate = nullptr;
    ++mUploadGeneration;
}

void RKSFTPAccount::changeRemoteDirectory(const QString &path)
{
    if (path.isEmpty())
        return;
    mSelectedPathInBrowser = path;
    const std::weak_ptr<RKAccount> account = weak_from_this();
    const bool reportSignIn = !mConnected;
    withSession(
        mFileOperationDelegate ? mFileOperationDelegate->getAppWindow() : nullptr,
        [account, path, reportSignIn](Worker &worker) {
            // The first listing also tells the browser the session is there, so it learns the home folder.
            if (reportSignIn)
                platform::onMainThread([account] {
                    auto self = std::static_pointer_cast<RKSFTPAccount>(account.lock());
                    if (self && self->mFileOperationDelegate)
                        self->mFileOperationDelegate->didEndWithInfo({}, self.get());
                });
            QList<platform::RemoteEntry> entries;
            platform::Error error;
            // A folder that cannot be read shows as empty.
            if (!worker.session.listFolder(path, &entries, &error))
                qCWarning(lcSFTPAccount).noquote()
                    << "listing of" << path << "failed:" << error.localizedDescription();
            QVariantList list;
            for (const platform::RemoteEntry &entry : entries)
                list.append(
                    QVariantMap{{kResourceName, entry.name}, {kResourcePermission, entry.permissions}});
            platform::onMainThread([account, list, path] {
                auto self = std::static_pointer_cast<RKSFTPAccount>(account.lock());
                if (self && self->mFileOperationDelegate)
                    self->mFileOperationDelegate->serverDidLoadContentsOfDirectry(list, path);
            });
        },
        [account](const platform::Error &error) {
            auto self = std::static_pointer_cast<RKSFTPAccount>(account.lock());
            if (self && self->mFileOperationDelegate)
                self->mFileOperationDelegate->didErrorOccured(error, self.get());
        });
}

void RKSFTPAccount::createFolder(const QString &name, const QString &parentPath)
{
    if (!mConnected || name.isEmpty() || name.contains(u'/'))
        return;
    const std::weak_ptr<RKAccount> account = weak_from_this();
    QString path = parentPath;
    if (!path.endsWith(u'/'))
        path += u'/';
    path += name;
    withSession(
        nullptr,
        [account, path](Worker &worker) {
            platform::Error error;
            if (!worker.session.createFolder(path, kFolderMode, &error))
                qCWarning(lcSFTPAccount).noquote()
                    << "folder" << path << "not made:" << error.localizedDescription();
            platform::onMainThread([account] {
                if (auto self = std::static_pointer_cast<RKSFTPAccount>(account.lock()))
                    self->changeRemoteDirectory(self->mSelectedPathInBrowser);
            });
        },
        [](const platform::Error &) {});
}
