// A capture result crossing the link: one call carrying 50 MB of image data, answered with a number.
// Goal: under 60 ms a round trip, which leaves room for about one copy of the data on each side.
#include "Platform/IPC/IpcConnection.h"
#include "Platform/IPC/IpcExportedObject.h"
#include "Platform/IPC/IpcServer.h"

#include <QEventLoop>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

// The owner's side on a thread of its own, as the other process would be.
class OwnerThread : public QThread {
public:
    void run() override
    {
        auto root = std::make_shared<IpcExportedObject>();
        root->addOperation(QStringLiteral("captureDidEndWithInfo:"), 1, [](const QVariantList &a) {
            const QVariantList results = a.at(0).toList();
            return QVariant(
                qint64(results.value(0).toMap().value(QStringLiteral("CapturedImage")).toByteArray().size()));
        });
        auto server = IpcServer::registerName(QStringLiteral("bench.owner"), root);
        ready.release();
        QEventLoop loop;
        mLoop = &loop;
        loop.exec();
    }
    void stop()
    {
        QMetaObject::invokeMethod(mLoop, [this] { mLoop->quit(); });
        wait();
    }
    QSemaphore ready;

private:
    QEventLoop *mLoop = nullptr;
};

void BM_CaptureResultRoundTrip(benchmark::State &state)
{
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    OwnerThread owner;
    owner.start();
    owner.ready.acquire();

    auto connection = IpcConnection::connectToName(QStringLiteral("bench.owner"));
    if (!connection) {
        state.SkipWithError("no connection");
        owner.stop();
        return;
    }
    const QByteArray image(qsizetype(state.range(0)), '\x5a');
    const QVariantList results{QVariantMap{{QStringLiteral("CapturedImage"), image},
                                           {QStringLiteral("ImageScale"), 2.0f},
                                           {QStringLiteral("CaptureTitle"), QStringLiteral("Screen")}}};
    for (auto _ : state) {
        const IpcReply reply =
            connection->call(QStringLiteral("captureDidEndWithInfo:"), QVariantList{QVariant(results)});
        if (!reply.ok || reply.value.toLongLong() != image.size())
            state.SkipWithError(qPrintable(QStringLiteral("round trip failed: ") + reply.error));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    connection.reset();
    owner.stop();
}
BENCHMARK(BM_CaptureResultRoundTrip)->Arg(50 * 1000 * 1000)->Unit(benchmark::kMillisecond);

} // namespace
