#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QThread>

#include <memory>

namespace testsupport {

// A session bus of the test's own: a dbus-daemon started at the first request, killed with this object;
// this process's session bus address points at it (set it before the program's first use of the bus).
class PrivateSessionBus {
public:
    ~PrivateSessionBus() { stop(); }
    // Empty when no daemon could be started.
    QString address()
    {
        if (!mDaemon) {
            mDaemon = std::make_unique<QProcess>();
            mDaemon->start(QStringLiteral("dbus-daemon"),
                           {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
            if (mDaemon->waitForStarted(5000) && mDaemon->waitForReadyRead(5000))
                mAddress = QString::fromUtf8(mDaemon->readLine()).trimmed();
            if (!mAddress.isEmpty())
                qputenv("DBUS_SESSION_BUS_ADDRESS", mAddress.toUtf8());
        }
        return mAddress;
    }
    void stop()
    {
        if (mDaemon) {
            mDaemon->kill();
            mDaemon->waitForFinished(5000);
            mDaemon.reset();
        }
    }

private:
    std::unique_ptr<QProcess> mDaemon;
    QString mAddress;
};

// Serves an object's slots on the bus under a path and a service name from a thread and connection of its
// own, as another process on the bus would. The object lives on that thread while served.
class BusService {
public:
    BusService(const QString &address, QObject &object, const QString &path, const QString &service)
        : mObject(object), mName(QStringLiteral("service-") + service)
    {
        mThread.start();
        mObject.moveToThread(&mThread);
        QMetaObject::invokeMethod(
            &mObject,
            [this, address, path, service] {
                QDBusConnection connection = QDBusConnection::connectToBus(address, mName);
                mRegistered = connection.registerObject(path, &mObject, QDBusConnection::ExportAllSlots) &&
                              connection.registerService(service);
            },
            Qt::BlockingQueuedConnection);
    }
    ~BusService()
    {
        QMetaObject::invokeMethod(
            &mObject, [this] { QDBusConnection::disconnectFromBus(mName); }, Qt::BlockingQueuedConnection);
        mThread.quit();
        mThread.wait();
    }
    BusService(const BusService &) = delete;
    BusService &operator=(const BusService &) = delete;
    bool registered() const { return mRegistered; }

private:
    QObject &mObject;
    QString mName;
    QThread mThread;
    bool mRegistered = false;
};

} // namespace testsupport
