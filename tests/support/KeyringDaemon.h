#pragma once

#include "support/SessionBus.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// A Secret Service of the test's own: gnome-keyring started headless on the given session bus, its
// keyrings in the given home folder, the login keyring unlocked with a password of the test's.
class KeyringDaemon {
public:
    KeyringDaemon(const QString &busAddress, const QString &home) : mBus(busAddress), mHome(home) {}
    ~KeyringDaemon() { stop(); }

    bool start()
    {
        QDir().mkpath(mHome + QStringLiteral("/.local/share/keyrings"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), mBus);
        environment.insert(QStringLiteral("HOME"), mHome);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), mHome + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), mHome + QStringLiteral("/run"));
        QDir().mkpath(mHome + QStringLiteral("/run"));
        QFile::setPermissions(mHome + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        mDaemon = std::make_unique<QProcess>();
        mDaemon->setProcessEnvironment(environment);
        mDaemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mDaemon->start(QStringLiteral("gnome-keyring-daemon"),
                       {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                        QStringLiteral("--components=secrets")});
        if (!mDaemon->waitForStarted(10000))
            return false;
        mDaemon->write("test-keyring-password\n");
        // Written before the wait below, which runs no event loop of this process.
        mDaemon->waitForBytesWritten(10000);
        mDaemon->closeWriteChannel();
        // Ready once the service's name is on the bus.
        return spinUntilOwned(QStringLiteral("org.freedesktop.secrets"));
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
    bool spinUntilOwned(const QString &name)
    {
        for (int attempt = 0; attempt < 400; ++attempt) {
            QProcess ask;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), mBus);
            ask.setProcessEnvironment(environment);
            ask.start(QStringLiteral("dbus-send"),
                      {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                       QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                       QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                       QStringLiteral("string:") + name});
            if (ask.waitForFinished(10000) && ask.readAllStandardOutput().contains("boolean true"))
                return true;
            if (mDaemon->state() == QProcess::NotRunning)
                return false;
            QThread::msleep(50);
        }
        return false;
    }

    QString mBus;
    QString mHome;
    std::unique_ptr<QProcess> mDaemon;
};

// A keyring for a whole test suite (the keyring library keeps its connection to the first bus it meets):
// a private session bus, the daemon on it with its keyrings in a folder of the suite's own, and the
// program's bus address given back at the end. The suite drops the library's connection before it ends.
struct SuiteKeyring {
    SuiteKeyring()
    {
        const QString address = bus.address();
        keyring = std::make_unique<KeyringDaemon>(address, home.path());
        started = !address.isEmpty() && keyring->start();
    }
    ~SuiteKeyring()
    {
        keyring.reset();
        bus.stop();
        qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
    }

    QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    QTemporaryDir home;
    PrivateSessionBus bus;
    std::unique_ptr<KeyringDaemon> keyring;
    bool started = false;
};

} // namespace testsupport
