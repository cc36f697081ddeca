#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLockFile;

namespace platform {
class IpcServer;
}

// One main application per user session: a lock file in the runtime folder, held for the life of the
// process (a crashed holder's lock is taken over). The instance that holds it serves later launches,
// which hand it the files they were given (or ask it to come forward) instead of starting again.
class RKSingleInstance {
public:
    inline static const QString kInstanceConnectionName = QStringLiteral("com.brightfold.Ravik.Instance");
    inline static const QString kLockFileName = QStringLiteral("com.brightfold.Ravik.lock");
    inline static const QString kOpenFilesOperation = QStringLiteral("openFiles:");

    // The lock in the folder given, else in the runtime folder.
    explicit RKSingleInstance(QString folder = {});
    ~RKSingleInstance();
    RKSingleInstance(const RKSingleInstance &) = delete;
    RKSingleInstance &operator=(const RKSingleInstance &) = delete;

    // True when this process now holds the lock (or already did).
    bool acquire();
    bool isPrimary() const { return mPrimary; }
    // From the holder: later launches reach it with their files (none: come forward).
    bool serve(std::function<void(const QStringList &files)> openFiles);
    // From a later launch: hands the files to the running instance, trying for up to waitMs while it
    // starts; false when it could not be reached.
    static bool handOver(const QStringList &files, int waitMs);
    // Waits, looking every 0.2 s, until no process holds the lock; false when one still does after waitMs.
    static bool waitUntilFree(int waitMs, QString folder = {});

private:
    QString mFolder;
    std::unique_ptr<QLockFile> mLock;
    std::shared_ptr<platform::IpcServer> mServer;
    bool mPrimary = false;
};
