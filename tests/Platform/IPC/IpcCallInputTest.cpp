#include "support/LinkTestSupport.h"

#include "Platform/IPC/IpcConnection.h"
#include "Platform/IPC/IpcExportedObject.h"
#include "Platform/IPC/IpcServer.h"
#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QSemaphore>
#include <QThread>
#include <QWindow>

#include <atomic>
#include <memory>

namespace {

// The child on the X server: a field with the keys, and a call to a peer on a thread of its own whose
// operation types two letters into that field and answers only after the caller has given up on it.
// The letters must not reach the field while the call waits (the caller is still in the middle of
// what made the call); they come afterwards, in the order they were typed.
int keysTypedWhileACallWaits()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("keys"));
    field.setGeometry(100, 100, 300, 40);
    field.show();
    field.activateWindow();
    if (!testsupport::spinUntil(
            [&] { return field.windowHandle() && field.windowHandle()->isExposed() && field.hasFocus(); }))
        return testsupport::childFailure("the field never had the keys");

    const QString name =
        QStringLiteral("org.ravik.tests.held-keys-%1").arg(QCoreApplication::applicationPid());
    QSemaphore registered, givenUp;
    std::atomic<QEventLoop *> peerLoop{nullptr};
    QThread *peer = QThread::create([&] {
        auto root = std::make_shared<platform::IpcExportedObject>();
        root->addOperation(QStringLiteral("typeTwoLetters"), 0, [&](const QVariantList &) {
            testsupport::pressKeys(display, {'a'});
            testsupport::pressKeys(display, {'b'});
            givenUp.tryAcquire(1, 60000);
            return QVariant(true);
        });
        QEventLoop loop;
        auto server = platform::IpcServer::registerName(name, root);
        peerLoop = &loop;
        registered.release();
        if (server)
            loop.exec();
        server.reset();
    });
    peer->start();
    registered.acquire();
    const auto stopPeer = [&] {
        givenUp.release();
        QMetaObject::invokeMethod(peerLoop.load(), &QEventLoop::quit, Qt::QueuedConnection);
        peer->wait();
        delete peer;
    };

    auto connection = platform::IpcConnection::connectToName(name);
    if (!connection) {
        stopPeer();
        return testsupport::childFailure("no link to the peer");
    }
    // Long enough for the letters to reach this program whatever the machine's load.
    connection->setReplyTimeout(3000);
    const platform::IpcReply reply = connection->call(QStringLiteral("typeTwoLetters"));
    const QString duringTheCall = field.text();
    stopPeer();
    if (reply.ok)
        return testsupport::childFailure("the peer answered before it was let go");
    if (!duringTheCall.isEmpty())
        return testsupport::childFailure("\"%s\" reached the field while the call waited",
                                         qPrintable(duringTheCall));
    if (!testsupport::spinUntil([&] { return field.text() == QStringLiteral("ab"); }))
        return testsupport::childFailure("after the call the field holds \"%s\"", qPrintable(field.text()));
    return 0;
}

const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("keys-while-a-call-waits"), keysTypedWhileACallWaits);

} // namespace

TEST_F(IpcTest, KeysTypedWhileACallWaitsComeAfterItInTheirOrder)
{
    ASSERT_TRUE(kChildRegistered);
    testsupport::runChildProcessOnScreen(QStringLiteral("keys-while-a-call-waits"), 60000);
}
