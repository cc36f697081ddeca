/*
 * Uses a lock file to decide which process is primary and passes file lists from later launches to
 * it over IPC. serve() does not check the lock itself, so acquire() must succeed first. A process
 * that loses calls the static handOver(), which needs only the connection and operation names to
 * reach the holder. waitUntilFree() calls acquire() on short-lived objects, so it judges the lock
 * by the same rules as a real start.
 */
#include "Application Controller/RKSingleInstance.h"

#include "Platform/IPC/IpcConnection.h"
#include "Platform/IPC/IpcExportedObject.h"
#include "Platform/IPC/IpcRuntimeFolder.h"
#include "Platform/IPC/IpcServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLockFile>
#include <QLoggingCategory>
#include <QThread>

namespace {
Q_LOGGING_CATEGORY(lcInstance, "ravik.instance")
}

RKSingleInstance::RKSingleInstance(QString folder) : mFolder(std::move(folder))
{
}

// Defined here, where QLockFile is a complete type, as unique_ptr needs to destroy it; destroying
// the QLockFile releases the lock.
RKSingleInstance::~RKSingleInstance() = default;

bool RKSingleInstance::acquire()
{
    // Without this return a second call would replace mLock, and destroying the old QLockFile
    // would drop the lock already held.
    if (mPrimary)
        return true;
    if (mFolder.isEmpty()) {
        platform::Error error;
        mFolder = platform::ipc::runtimeFolder(&error);
        if (mFolder.isEmpty()) {
            // Without a private folder there is nowhere safe to keep the lock; one instance is still
            // better than none.
            qCWarning(lcInstance) << "no runtime folder for the instance lock:"
                                  << error.localizedDescription();
            mPrimary = true;
            return true;
        }
    }
    mLock = std::make_unique<QLockFile>(QDir(mFolder).filePath(kLockFileName));
    // Never stale by age: only a holder that no longer runs gives the lock up.
    mLock->setStaleLockTime(0);
    mPrimary = mLock->tryLock(0);
    // LockFailedError only means that another process holds the lock, which is normal for a later
    // launch. Other errors are logged but return false as well.
    if (!mPrimary && mLock->error() != QLockFile::LockFailedError)
        qCWarning(lcInstance) << "the instance lock cannot be made in" << mFolder;
    return mPrimary;
}

bool RKSingleInstance::serve(std::function<void(const QStringList &files)> openFiles)
{
    auto object = std::make_shared<platform::IpcExportedObject>();
    object->addOperation(kOpenFilesOperation, 1, [openFiles = std::move(openFiles)](const QVariantList &a) {
        QStringList files;
        for (const QVariant &file : a.value(0).toList())
            files.append(file.toString());
        openFiles(files);
        return QVariant(true);
    });
    platform::Error error;
    mServer = platform::IpcServer::registerName(kInstanceConnectionName, object, &error);
    if (!mServer)
        qCWarning(lcInstance) << "later launches cannot reach this one:" << error.localizedDescription();
    return mServer != nullptr;
}

bool RKSingleInstance::handOver(const QStringList &files, int waitMs)
{
    QVariantList list;
    // Files are named from this launch's folder; options ("--capture=6") go as they are.
    for (const QString &file : files)
        list.append(file.startsWith(QLatin1String("--")) ? file : QDir::current().absoluteFilePath(file));
    const QDeadlineTimer deadline(waitMs);
    do {
        if (auto connection = platform::IpcConnection::connectToName(kInstanceConnectionName)) {
            connection->setProtocol({kOpenFilesOperation});
            // The list is wrapped in a QVariant so that it travels as one argument, matching
            // a.value(0).toList() in serve(). A failed call is retried like a failed connection
            // until the deadline.
            if (const platform::IpcReply reply =
                    connection->call(kOpenFilesOperation, QVariantList{QVariant(list)});
                reply.ok)
                return true;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return false;
}

bool RKSingleInstance::waitUntilFree(int waitMs, QString folder)
{
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        {
            // Taken and let go at once: the caller's own start takes it for good.
            RKSingleInstance probe(folder);
            if (probe.acquire())
                return true;
        }
        // Checked after the probe, so a waitMs of 0 still looks once.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(200);
    }
}
