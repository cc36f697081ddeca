// The far end of the link tests, run as a process of its own.
//   serve <name>            vends echo, sum, measure, callBack, hang and quit under the name
//   call <name> <op> [arg]  calls once and prints the answer; exit 0 on success, 2 on failure
//   raw <name>              connects without the link's checks, sends one call and reports whether an
//                           answer came back (exit 0) or the socket was closed on it (exit 3)
#include "Platform/IPC/IpcConnection.h"
#include "Platform/IPC/IpcExportedObject.h"
#include "Platform/IPC/IpcFrame.h"
#include "Platform/IPC/IpcServer.h"
#include "Platform/IPC/IpcSharedMemory.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QTextStream>
#include <QThread>

#include <cstdio>

using namespace platform;

namespace {

int serve(const QString &name)
{
    auto root = std::make_shared<IpcExportedObject>();
    root->addOperation(QStringLiteral("echo"), 1, [](const QVariantList &a) { return a.at(0); });
    root->addOperation(QStringLiteral("sum"), 2, [](const QVariantList &a) {
        return QVariant(a.at(0).toLongLong() + a.at(1).toLongLong());
    });
    // The size and a checksum of shared memory that came over the link (-1 for anything else).
    root->addOperation(QStringLiteral("measure"), 1, [](const QVariantList &a) {
        const auto memory = a.at(0).value<std::shared_ptr<const IpcSharedMemory>>();
        if (!memory)
            return QVariant(QVariantList{-1, 0});
        quint64 sum = 0;
        for (qsizetype index = 0; index < memory->size(); ++index)
            sum = sum * 31 + quint8(memory->data()[index]);
        return QVariant(QVariantList{qint64(memory->size()), qint64(sum & 0x7fffffffffffffffull)});
    });
    // Calls back into the caller's own vended name in the middle of serving, as the helper does.
    root->addOperation(QStringLiteral("callBack"), 2, [](const QVariantList &a) {
        auto back = IpcConnection::connectToName(a.at(0).toString());
        if (!back)
            return QVariant(QStringLiteral("no connection"));
        const IpcReply reply = back->call(QStringLiteral("echo"), {a.at(1)});
        return reply.ok ? reply.value : QVariant(QStringLiteral("failed: ") + reply.error);
    });
    root->addOperation(QStringLiteral("hang"), 0, [](const QVariantList &) {
        QThread::sleep(600);
        return QVariant();
    });
    root->addOperation(QStringLiteral("quit"), 0, [](const QVariantList &) {
        QMetaObject::invokeMethod(
            qApp, [] { qApp->quit(); }, Qt::QueuedConnection);
        return QVariant(true);
    });
    Error error;
    auto server = IpcServer::registerName(name, root, &error);
    if (!server) {
        std::fprintf(stderr, "%s\n", qPrintable(error.localizedDescription()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

int callOnce(const QString &name, const QString &operation, const QStringList &arguments)
{
    Error error;
    auto connection = IpcConnection::connectToName(name, &error);
    if (!connection) {
        std::printf("refused: %s\n", qPrintable(error.localizedDescription()));
        return 2;
    }
    QVariantList args;
    for (const QString &a : arguments)
        args.append(a);
    const IpcReply reply = connection->call(operation, args);
    if (!reply.ok) {
        std::printf("failed: %s\n", qPrintable(reply.error));
        return 2;
    }
    std::printf("ok: %s\n", qPrintable(reply.value.toString()));
    return 0;
}

int rawCall(const QString &name)
{
    QLocalSocket socket;
    // The path by hand: a peer of another user must not get stopped by its own checks of the folder.
    socket.connectToServer(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/ravik/") + name);
    if (!socket.waitForConnected(2000))
        return 4;
    socket.write(ipcframe::encode(QVariantMap{{QStringLiteral("k"), QStringLiteral("call")},
                                              {QStringLiteral("id"), 1},
                                              {QStringLiteral("op"), QStringLiteral("echo")},
                                              {QStringLiteral("args"), QVariantList{QStringLiteral("x")}}}));
    socket.waitForBytesWritten(2000);
    if (socket.waitForReadyRead(3000) && socket.bytesAvailable() > 0)
        return 0;
    return 3;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("serve"))
        return serve(args.at(2));
    if (args.size() >= 4 && args.at(1) == QLatin1String("call"))
        return callOnce(args.at(2), args.at(3), args.mid(4));
    if (args.size() >= 3 && args.at(1) == QLatin1String("raw"))
        return rawCall(args.at(2));
    std::fprintf(stderr, "usage: ravik_ipc_peer serve|call|raw <name> ...\n");
    return 64;
}
