#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every link test gets a runtime folder of its own, so that tests running at the same time (and the
// user's real session) never see each other's names, and a home folder of its own inside it, so that a
// helper saving captures by itself never finds the user's real library.
class IpcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mRuntime.isValid());
        mSavedRuntime = qgetenv("XDG_RUNTIME_DIR");
        mHadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", mRuntime.path().toUtf8());
        mSavedHome = qgetenv("HOME");
        const QString home = mRuntime.path() + QStringLiteral("/home");
        ASSERT_TRUE(QDir().mkpath(home));
        qputenv("HOME", home.toUtf8());
    }

    void TearDown() override
    {
        for (QProcess *process : mProcesses) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
            delete process;
        }
        qputenv("HOME", mSavedHome);
        if (mHadRuntime)
            qputenv("XDG_RUNTIME_DIR", mSavedRuntime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

    // Starts the peer program with the arguments; with wait, until it reports that it serves.
    QProcess *startPeer(const QStringList &arguments, bool waitUntilServing = true,
                        const QString &program = {})
    {
        auto *process = new QProcess;
        mProcesses.push_back(process);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(program.isEmpty() ? defaultPeer() : program, arguments);
        EXPECT_TRUE(process->waitForStarted(5000));
        if (waitUntilServing) {
            while (!process->canReadLine() && process->waitForReadyRead(10000)) {
            }
            EXPECT_EQ(process->readLine().trimmed(), QByteArray("ready"))
                << process->readAllStandardError().data();
        }
        return process;
    }

    static QString defaultPeer()
    {
#ifdef RAVIK_IPC_PEER
        return QStringLiteral(RAVIK_IPC_PEER);
#else
        return {};
#endif
    }

    QString uniqueName(const char *stem) const
    {
        return QStringLiteral("test.%1.%2").arg(QLatin1String(stem)).arg(QCoreApplication::applicationPid());
    }

    QTemporaryDir mRuntime;
    std::vector<QProcess *> mProcesses;

private:
    QByteArray mSavedRuntime;
    QByteArray mSavedHome;
    bool mHadRuntime = false;
};
