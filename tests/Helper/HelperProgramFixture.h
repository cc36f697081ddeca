#pragma once

// The real helper program, started as the main application starts it, with the test in the main
// application's place.
#include "Platform/IPC/IpcConnection.h"
#include "support/FakeOwner.h"
#include "support/LinkTestSupport.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace P = RKCaptureAndRecordProtocol;

class HelperProgram : public IpcTest {
protected:
    void SetUp() override
    {
        IpcTest::SetUp();
        ASSERT_TRUE(mSettings.isValid());
        ASSERT_TRUE(owner.registerName());
    }

    // Without a display the helper runs on Qt's offscreen platform, with no hot keys on whatever display
    // this machine has; with one, on that X display. A wrapper (a command line) runs it inside; a session
    // bus, when named, is the helper's.
    QProcess *startHelper(const QString &display = {}, const QStringList &wrapper = {},
                          const QString &sessionBus = {})
    {
        auto *process = new QProcess;
        mProcesses.push_back(process);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), mRuntime.path());
        environment.insert(QStringLiteral("RAVIK_DEFAULTS_DIR"), mSettings.path());
        environment.insert(QStringLiteral("RAVIK_APPLICATION_PATH"), QStringLiteral("/bin/true"));
        if (display.isEmpty()) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            environment.remove(QStringLiteral("DISPLAY"));
        } else {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            environment.insert(QStringLiteral("DISPLAY"), display);
        }
        if (!sessionBus.isEmpty())
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus);
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (wrapper.isEmpty())
            process->start(QStringLiteral(RAVIK_HELPER_PROGRAM), {});
        else
            process->start(wrapper.first(), wrapper.mid(1) << QStringLiteral(RAVIK_HELPER_PROGRAM));
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

    std::shared_ptr<platform::IpcConnection> connectToHelper()
    {
        std::shared_ptr<platform::IpcConnection> connection;
        testsupport::spinUntil(
            [&connection] {
                connection = platform::IpcConnection::connectToName(kRavikClientConnectionName);
                return connection != nullptr;
            },
            15000);
        if (connection)
            connection->setProtocol(P::operations);
        return connection;
    }

    // An area dragged out with the mouse. Raw input events carry no place: the helper reads the pointer's
    // place as it handles each one, so the hand rests a moment after pressing and before letting go.
    static void dragArea(testsupport::XvfbServer &x, QPoint from, QPoint to)
    {
        testsupport::dragPointer(x, from, to);
    }

    QString helperSettingsFile() const
    {
        return QDir(mSettings.path())
            .filePath(QStringLiteral("com.brightfold.RavikCapture/com.brightfold.RavikCapture.plist"));
    }

    QTemporaryDir mSettings;
    FakeOwner owner;
};
