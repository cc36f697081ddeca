/*
 * Runs the local-socket link end to end: where its socket files go, who may hold a name or
 * connect, and how calls end when a peer answers, stalls, dies or sends bytes that are no valid
 * message. A typical case registers a server under a fresh name, connects to that name, makes a
 * call and checks the reply. Some cases keep both ends in this process, so their progress depends
 * on the event loop being run by a waiting call, by spinUntil or by processEvents. Others start a
 * peer process, which lets them stop or kill it or run it as another user. Two cases write raw
 * frames to a plain socket to act as a client that does not read.
 */
#include "support/LinkTestSupport.h"

#include "Platform/IPC/IpcConnection.h"
#include "Platform/IPC/IpcExportedObject.h"
#include "Platform/IPC/IpcFrame.h"
#include "Platform/IPC/IpcRuntimeFolder.h"
#include "Platform/IPC/IpcServer.h"
#include "Platform/IPC/IpcSharedMemory.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace platform;

namespace {

// Builds a root object with one operation, which hands its argument back unchanged. The 1 is the
// number of arguments the operation takes, and the handler depends on it: a.at(0) has no check of
// its own for an empty list.
std::shared_ptr<IpcExportedObject> echoObject()
{
    auto root = std::make_shared<IpcExportedObject>();
    root->addOperation(QStringLiteral("echo"), 1, [](const QVariantList &a) { return a.at(0); });
    return root;
}

} // namespace

TEST_F(IpcTest, RuntimeFolderIsPrivateAndNamesStayInsideIt)
{
    const QString folder = ipc::runtimeFolder();
    ASSERT_FALSE(folder.isEmpty());
    // The fixture's temporary folder stands in for the session's runtime folder, so the tests
    // leave the user's real sockets alone.
    EXPECT_TRUE(folder.startsWith(mRuntime.path()));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    // The mask drops the file-type bits that st_mode also carries, leaving the permissions:
    // everything for the owner, nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A folder opened up by someone is closed again.
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    // Asking for the folder is what repairs it. The mode is looked at again on a later call, not
    // just when the folder is first made, so the stat below has to come after this line.
    ASSERT_FALSE(ipc::runtimeFolder().isEmpty());
    ::stat(QFile::encodeName(folder).constData(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A refused name gives an empty path. The list covers climbing out of the folder, a separator,
    // no name at all, a leading dot, two dots in a row and blanks.
    for (const char *bad : {"../escape", "a/b", "", ".hidden", "x..y", "name with blank"})
        EXPECT_TRUE(ipc::socketPathForName(QString::fromUtf8(bad)).isEmpty()) << bad;
    // Single dots between the parts are allowed, and the name becomes the file name unchanged,
    // directly inside the folder.
    EXPECT_EQ(ipc::socketPathForName(QStringLiteral("K9PLX3QW7B.com.brightfold.Ravik.RavikOwner")),
              QDir(folder).filePath(QStringLiteral("K9PLX3QW7B.com.brightfold.Ravik.RavikOwner")));
}

TEST_F(IpcTest, RuntimeFolderThatIsALinkIsRefused)
{
    // The link points at a real directory belonging to the same user, so neither a missing target
    // nor a foreign owner can explain the refusal; being a link is enough.
    QDir(mRuntime.path()).mkdir(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QFile::link(QDir(mRuntime.path()).filePath(QStringLiteral("elsewhere")),
                            QDir(mRuntime.path()).filePath(QStringLiteral("ravik"))));
    Error error;
    // Failure shows in two ways: an empty path for callers that only test the result, and a filled
    // error for those that passed one.
    EXPECT_TRUE(ipc::runtimeFolder(&error).isEmpty());
    EXPECT_TRUE(error);
}

TEST_F(IpcTest, WithoutARuntimeFolderTheSocketsGoIntoTheUsersOwnCache)
{
    // Another user may have made the old shared fallback already; it must not matter.
    qunsetenv("XDG_RUNTIME_DIR");
    // With this variable set, the expected path under the home directory's .cache would not hold,
    // so both variables have to go before the folder is asked for.
    qunsetenv("XDG_CACHE_HOME");
    const QString folder = ipc::runtimeFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(folder, QDir::homePath() + QStringLiteral("/.cache/ravik-runtime"));
    struct stat info {};
    // lstat does not follow links. If the folder were a symbolic link, this would report the
    // link's own mode and the check for 0700 would fail.
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A full round trip shows that server and client work out the same fallback folder on their
    // own, since the client is given just the name.
    const QString name = uniqueName("nohome");
    auto server = IpcServer::registerName(name, echoObject());
    ASSERT_TRUE(server);
    EXPECT_TRUE(server->socketPath().startsWith(folder));
    auto connection = IpcConnection::connectToName(name);
    ASSERT_TRUE(connection);
    EXPECT_TRUE(connection->call(QStringLiteral("echo"), {1}).ok);
}

TEST_F(IpcTest, APeerThatNeverReadsItsRepliesIsDroppedAndOthersStay)
{
    const QString name = uniqueName("noreader");
    auto server = IpcServer::registerName(name, echoObject());
    ASSERT_TRUE(server);
    // 1 MiB leaves ample room for calls of 64 KiB, so the drop cannot come from a frame that is
    // too large; it has to come from the unread replies.
    server->setMaximumFrameSize(1 << 20);
    bool dropped = false;
    // Hooked up before any client connects, so no accepted connection is missed. The flag is set
    // by the death of either connection, the good one included, which is why the call at the end
    // has to show that the good one survived.
    QObject::connect(server.get(), &IpcServer::connectionAccepted,
                     [&dropped](const std::shared_ptr<IpcConnection> &accepted) {
                         QObject::connect(accepted.get(), &IpcConnection::connectionDidDie,
                                          [&dropped] { dropped = true; });
                     });
    auto good = IpcConnection::connectToName(name);
    ASSERT_TRUE(good);

    // A raw peer that sends calls of 64 KiB each and never reads what comes back.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    // The zero-filled struct supplies the terminator after the path, because the memcpy below
    // copies the path's bytes without one. The path must therefore be shorter than sun_path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(server->socketPath());
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // The count is just a ceiling, 4000 calls of 64 KiB or 250 MiB, so that the test ends even if
    // the server never drops the peer. Normally the flag ends the loop much earlier.
    for (qint64 id = 1; id <= 4000 && !dropped; ++id) {
        const QByteArray frame =
            ipcframe::encode(QVariantMap{{QStringLiteral("k"), QStringLiteral("call")},
                                         {QStringLiteral("id"), id},
                                         {QStringLiteral("op"), QStringLiteral("echo")},
                                         {QStringLiteral("args"), QVariantList{QByteArray(65536, 'x')}}});
        qsizetype sent = 0;
        while (sent < frame.size() && !dropped) {
            // The server runs on this same thread, so a blocking send on a full socket would wait
            // for a reader that cannot run. MSG_NOSIGNAL makes a write to a closed peer return an
            // error instead of ending the test process with SIGPIPE.
            const ssize_t n = ::send(fd, frame.constData() + sent, size_t(frame.size() - sent),
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            // Three outcomes: some bytes went out and the rest of the frame follows; the socket is
            // broken and this frame is given up; or the buffer is full, and the event loop has to
            // run so that the server can read and make room.
            if (n > 0)
                sent += n;
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            else
                QCoreApplication::processEvents();
        }
        // Also runs after a broken send, which leaves just the inner loop: the death signal has to
        // be delivered before the outer loop can see the flag and stop.
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(testsupport::spinUntil([&dropped] { return dropped; }));
    ::close(fd);
    const IpcReply reply = good->call(QStringLiteral("echo"), {QStringLiteral("still here")});
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(reply.value.toString(), QStringLiteral("still here"));
}

// With the link's own frame size, a peer that never reads is dropped once a few megabytes of its replies
// wait, and the connection then holds none of them.
TEST_F(IpcTest, APeerThatNeverReadsIsDroppedWithinAFewMegabytesAndItsRepliesAreFreed)
{
    const QString name = uniqueName("slowreader");
    auto server = IpcServer::registerName(name, echoObject());
    ASSERT_TRUE(server);
    // Keeps the server's end alive after the drop, so that its queue can still be read at the end
    // of the test. It stays null until the event loop has let the server accept the raw socket.
    std::shared_ptr<IpcConnection> accepted;
    bool dropped = false;
    QObject::connect(server.get(), &IpcServer::connectionAccepted,
                     [&](const std::shared_ptr<IpcConnection> &connection) {
                         accepted = connection;
                         QObject::connect(connection.get(), &IpcConnection::connectionDidDie,
                                          [&dropped] { dropped = true; });
                     });
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(server->socketPath());
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // Used both for the payload and for the tolerance at the end. The queue may pass the bound by
    // 2 * (65536 + 1024) = 133120 bytes, where the 1024 leaves room for what the encoding adds
    // around each payload.
    constexpr int kCallBytes = 65536;
    // The highest queue length seen. It is sampled after each send attempt and after each turn of
    // the event loop, because the queue is freed on the drop and a single reading at the end would
    // show nothing.
    qint64 most = 0;
    // 64 MiB of calls in all, far more than the bound.
    for (qint64 id = 1; id <= 1024 && !dropped; ++id) {
        const QByteArray frame = ipcframe::encode(
            QVariantMap{{QStringLiteral("k"), QStringLiteral("call")},
                        {QStringLiteral("id"), id},
                        {QStringLiteral("op"), QStringLiteral("echo")},
                        {QStringLiteral("args"), QVariantList{QByteArray(kCallBytes, 'x')}}});
        qsizetype sent = 0;
        while (sent < frame.size() && !dropped) {
            const ssize_t n = ::send(fd, frame.constData() + sent, size_t(frame.size() - sent),
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0)
                sent += n;
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            else
                QCoreApplication::processEvents();
            if (accepted)
                most = std::max(most, accepted->queuedBytes());
        }
        QCoreApplication::processEvents();
        if (accepted)
            most = std::max(most, accepted->queuedBytes());
    }
    EXPECT_TRUE(testsupport::spinUntil([&dropped] { return dropped; }));
    ::close(fd);
    // The bound, the frame being written and the one that went over it.
    EXPECT_LE(most, IpcConnection::kMostQueuedBytes + 2 * (kCallBytes + 1024));
    ASSERT_TRUE(accepted);
    // Read through the reference held here, so the zero means that the dead connection let go of
    // its replies itself, not that it was destroyed.
    EXPECT_EQ(accepted->queuedBytes(), 0);
}

TEST_F(IpcTest, EveryValueKindRoundTripsThroughAnotherProcess)
{
    const QString name = uniqueName("values");
    startPeer({QStringLiteral("serve"), name});
    auto connection = IpcConnection::connectToName(name);
    ASSERT_TRUE(connection);
    // One value for each kind the link has to keep apart, among them a null, a float next to a
    // double, a string that looks like a number, and a list holding a map with mixed values.
    const QVariant values[] = {
        QVariant(),
        QVariant(true),
        QVariant(qint64(-34)),
        QVariant(2.0f),
        QVariant(0.1),
        QVariant(QStringLiteral("0.500000")),
        QVariant(QByteArray(100000, '\x7f')),
        QVariant(QVariantList{QVariantMap{{QStringLiteral("CapturedImage"), QByteArray("png")},
                                          {QStringLiteral("ImageScale"), 2.0f},
                                          {QStringLiteral("CaptureTitle"), QStringLiteral("Terminal")}}}),
    };
    for (const QVariant &value : values) {
        // For the null value the reply's value is null as well, so ok is what tells a good answer
        // from a failed call.
        const IpcReply reply = connection->call(QStringLiteral("echo"), {value});
        ASSERT_TRUE(reply.ok) << reply.error.toStdString();
        // The type is checked apart from the value because QVariant compares numbers across types:
        // a float 2.0 that came back as a double 2.0 would still count as equal.
        EXPECT_EQ(reply.value.typeId(), value.typeId()) << value.typeName();
        if (value.typeId() == QMetaType::LongLong)
            EXPECT_EQ(reply.value.toLongLong(), value.toLongLong());
        else
            EXPECT_EQ(reply.value, value);
    }
    const IpcReply sum = connection->call(QStringLiteral("sum"), {40, 2});
    ASSERT_TRUE(sum.ok);
    EXPECT_EQ(sum.value.toLongLong(), 42);
}

TEST_F(IpcTest, CallsOutsideTheProtocolAreRefusedAndTheLinkStays)
{
    const QString name = uniqueName("protocol");
    startPeer({QStringLiteral("serve"), name});
    auto connection = IpcConnection::connectToName(name);
    ASSERT_TRUE(connection);

    // A refusal by the peer comes back as an ordinary reply with an error text, so the connection
    // stays usable, unlike after a malformed frame.
    const IpcReply unknown = connection->call(QStringLiteral("deleteEverything"));
    EXPECT_FALSE(unknown.ok);
    EXPECT_TRUE(unknown.error.contains(QStringLiteral("not in the protocol")));
    const IpcReply arity = connection->call(QStringLiteral("sum"), {1});
    EXPECT_FALSE(arity.ok);
    EXPECT_TRUE(connection->isValid());
    EXPECT_TRUE(connection->call(QStringLiteral("sum"), {1, 1}).ok);

    // A proxy bound to a protocol does not even send what is not in it.
    connection->setProtocol({QStringLiteral("echo")});
    // The same call succeeded a moment ago, so the peer still offers it; what refuses it now is
    // the list set on this end.
    EXPECT_FALSE(connection->call(QStringLiteral("sum"), {1, 1}).ok);
    EXPECT_TRUE(connection->call(QStringLiteral("echo"), {1}).ok);
}

TEST_F(IpcTest, PeerCallsBackWhileItsCallIsWaiting)
{
    // This process vends a name; the peer, in the middle of serving our call, connects to it and calls us.
    const QString back = uniqueName("back");
    auto server = IpcServer::registerName(back, echoObject());
    ASSERT_TRUE(server);
    const QString name = uniqueName("nested");
    startPeer({QStringLiteral("serve"), name});
    auto connection = IpcConnection::connectToName(name);
    ASSERT_TRUE(connection);
    // The peer cannot answer until its own call to the name in back has been served, and that
    // server lives on the thread waiting here. So call() has to keep serving incoming work while
    // it waits; if it merely blocked on its own socket, both sides would be stuck until a
    // time-out.
    const IpcReply reply =
        connection->call(QStringLiteral("callBack"), {back, QStringLiteral("from the middle")});
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(reply.value.toString(), QStringLiteral("from the middle"));
}

TEST_F(IpcTest, PeerKilledMidCallFailsTheWaitingCallAndTellsOfTheDeath)
{
    const QString name = uniqueName("killed");
    QProcess *peer = startPeer({QStringLiteral("serve"), name});
    auto connection = IpcConnection::connectToName(name);
    ASSERT_TRUE(connection);
    // Set far beyond the 300 ms after which the peer is killed, so that the two possible ends of
    // the call cannot be confused.
    connection->setReplyTimeout(60000);
    int deaths = 0;
    QObject::connect(connection.get(), &IpcConnection::connectionDidDie, [&deaths] { ++deaths; });
    // Started before the call because the call does not return until the peer is dead. The timer
    // fires from inside the call's wait, which depends on that wait running the event loop.
    QTimer::singleShot(300, [peer] { peer->kill(); });

    const IpcReply reply = connection->call(QStringLiteral("hang"));
    EXPECT_FALSE(reply.ok);
    // The death, not the minute-long time-out, ended the call.
    EXPECT_FALSE(reply.error.contains(QStringLiteral("within")));
    EXPECT_FALSE(connection->isValid());
    EXPECT_EQ(deaths, 1);
    // A call on a dead connection fails through its reply like any other, so callers need no
    // separate check beforehand.
    EXPECT_FALSE(connection->call(QStringLiteral("echo"), {1}).ok);
}

TEST_F(IpcTest, StoppedPeerFailsTheCallAfterTheReplyTimeout)
{
    const QString name = uniqueName("stopped");
    QProcess *peer = startPeer({QStringLiteral("serve"), name});
    auto connection = IpcConnection::connectToName(name);
    ASSERT_TRUE(connection);
    // A stopped process keeps its socket open, so the link sees neither an answer nor a death, and
    // the time-out is all that can end the call. The connection is made first, while the peer
    // still runs.
    connection->setReplyTimeout(300);
    ::kill(pid_t(peer->processId()), SIGSTOP);
    const IpcReply reply = connection->call(QStringLiteral("echo"), {1});
    ::kill(pid_t(peer->processId()), SIGCONT);
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.error.contains(QStringLiteral("within")));
    // A late answer to the abandoned call does not confuse the next one.
    connection->setReplyTimeout(10000);
    // Once continued, the peer works through its backlog, so the answer 1 to the abandoned call
    // arrives ahead of this one. Replies have to be matched to their call by id; taking the first
    // to arrive would give 1 here instead of "next".
    const IpcReply next = connection->call(QStringLiteral("echo"), {QStringLiteral("next")});
    ASSERT_TRUE(next.ok);
    EXPECT_EQ(next.value.toString(), QStringLiteral("next"));
}

TEST_F(IpcTest, NameHeldByALiveProcessCannotBeTakenButAStaleOneCan)
{
    const QString name = uniqueName("taken");
    QProcess *peer = startPeer({QStringLiteral("serve"), name});
    Error error;
    EXPECT_FALSE(IpcServer::registerName(name, echoObject(), &error));
    EXPECT_TRUE(error);
    peer->kill(); // leaves its socket file behind
    // The old holder must be gone before the name is tried again, or the second registration could
    // still meet a live process and be refused like the first.
    peer->waitForFinished(5000);
    // Makes sure that the case being tested exists: without the leftover file, the registration
    // below would be an ordinary first one.
    ASSERT_TRUE(QFileInfo::exists(ipc::socketPathForName(name)));
    auto server = IpcServer::registerName(name, echoObject());
    ASSERT_TRUE(server);
    auto connection = IpcConnection::connectToName(name);
    ASSERT_TRUE(connection);
    EXPECT_TRUE(connection->call(QStringLiteral("echo"), {1}).ok);
    // An orderly end removes the socket file, unlike the kill above, and from then on connecting
    // to the name yields null.
    server.reset();
    EXPECT_FALSE(QFileInfo::exists(ipc::socketPathForName(name)));
    EXPECT_FALSE(IpcConnection::connectToName(name));
}

TEST_F(IpcTest, OversizedOrMalformedFrameClosesThatConnectionOnly)
{
    const QString name = uniqueName("frames");
    auto server = IpcServer::registerName(name, echoObject());
    ASSERT_TRUE(server);
    server->setMaximumFrameSize(4096);
    auto good = IpcConnection::connectToName(name);
    ASSERT_TRUE(good);
    ASSERT_TRUE(good->call(QStringLiteral("echo"), {1}).ok);

    // A well-formed frame whose one fault is its size: 10000 bytes of payload against the limit of
    // 4096 set above.
    const QByteArray oversized = ipcframe::encode(QVariantList{QByteArray(10000, 'x')});
    // The explicit length of 7 is needed because the literal starts with zero bytes; without it
    // QByteArray would stop at the first one and be empty.
    QByteArray garbage("\x00\x00\x00\x03\xff\xfe\xfd", 7);
    // This one and the next decode properly and fail a step later: a list where a message has to
    // be a map, and a call without the id its reply would need.
    QByteArray notAMessage = ipcframe::encode(QVariantList{1, 2});
    QByteArray noId = ipcframe::encode(QVariantMap{{QStringLiteral("k"), QStringLiteral("call")}});
    for (const QByteArray &bytes : {oversized, garbage, notAMessage, noId}) {
        QLocalSocket bad;
        bad.connectToServer(server->socketPath());
        ASSERT_TRUE(bad.waitForConnected(2000));
        bad.write(bytes);
        bad.flush();
        // Both ends live on this thread, so spinning lets the server read the bytes and close, and
        // then lets this socket notice it.
        EXPECT_TRUE(testsupport::spinUntil([&bad] { return bad.state() == QLocalSocket::UnconnectedState; }))
            << bytes.toHex().left(32).data();
        // The server closes without sending an answer or an error first.
        EXPECT_EQ(bad.bytesAvailable(), 0);
        const IpcReply reply = good->call(QStringLiteral("echo"), {QStringLiteral("still here")});
        ASSERT_TRUE(reply.ok) << reply.error.toStdString();
        EXPECT_EQ(reply.value.toString(), QStringLiteral("still here"));
    }
}

TEST_F(IpcTest, ConnectionFromAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the peer as another user; the credential check's table covers it";
    const QString name = uniqueName("otheruser");
    int calls = 0;
    auto root = std::make_shared<IpcExportedObject>();
    // Counts the calls that reach the operation, so the test can tell a peer turned away at the
    // door from one that was served and then failed.
    root->addOperation(QStringLiteral("echo"), 1, [&calls](const QVariantList &a) {
        ++calls;
        return a.at(0);
    });
    auto server = IpcServer::registerName(name, root);
    ASSERT_TRUE(server);
    // Open the way to the socket, so that only the credential check stands between the other user and it.
    for (const QString &path : {mRuntime.path(), ipc::runtimeFolder(), server->socketPath()})
        ::chmod(QFile::encodeName(path).constData(), 0777);

    QProcess *same = startPeer({QStringLiteral("raw"), name}, false);
    // setpriv switches to another user and group, drops the extra groups and then runs the same
    // peer program with the same arguments as above. The identity is thus the one difference
    // between the two peers.
    QProcess *other = startPeer({QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                 QStringLiteral("--clear-groups"), QStringLiteral(RAVIK_IPC_PEER),
                                 QStringLiteral("raw"), name},
                                false, QStringLiteral("/usr/bin/setpriv"));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return same->state() == QProcess::NotRunning && other->state() == QProcess::NotRunning; },
        20000));
    EXPECT_EQ(same->exitCode(), 0) << "the same user is served";
    EXPECT_EQ(other->exitCode(), 3) << other->readAllStandardOutput().data()
                                    << other->readAllStandardError().data();
    // The single call belongs to the peer of the same user; the other user's request did not get
    // as far as the operation.
    EXPECT_EQ(calls, 1);
}

// A call that does not wait ends once, on a later turn of the event loop, with its answer, with the
// time-out of a peer that is stopped, or with the death of a peer that is killed; a late answer does not
// end it a second time, and the link serves the next call.
TEST_F(IpcTest, ACallThatDoesNotWaitEndsOnceWithItsAnswerItsTimeOutOrThePeersDeath)
{
    struct Case {
        const char *name;
        const char *operation;
        int timeoutMs;
        int signal; // sent to the peer around the call; 0 for none
        bool answered;
        // Text the error has to contain. For the answered case it is empty, which every string
        // contains, so the same check serves all rows.
        const char *failure;
    };
    const Case cases[] = {
        {"answered", "echo", 10000, 0, true, ""},
        {"stopped", "echo", 300, SIGSTOP, false, "within"},
        // It never answers "hang": only the death ends the call.
        {"killed", "hang", -1, SIGKILL, false, "peer"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = uniqueName(c.name);
        QProcess *peer = startPeer({QStringLiteral("serve"), name});
        auto connection = IpcConnection::connectToName(name);
        ASSERT_TRUE(connection);
        int told = 0;
        // Set right after callAsync returns. The callback checks it, so an implementation that
        // reported a result from inside callAsync would be caught.
        bool returned = false;
        IpcReply reply;
        // Stopped before the call, so that it cannot answer first.
        if (c.signal == SIGSTOP)
            ::kill(pid_t(peer->processId()), SIGSTOP);
        // The "echo" operation takes one argument and "hang" is called with none; the signal is
        // what tells the rows apart here.
        const QVariantList arguments =
            c.signal == SIGKILL ? QVariantList() : QVariantList{QStringLiteral("there")};
        connection->callAsync(QString::fromLatin1(c.operation), arguments, c.timeoutMs,
                              [&](const IpcReply &answer) {
                                  EXPECT_TRUE(returned) << "told from inside the call";
                                  ++told;
                                  reply = answer;
                              });
        returned = true;
        // Killed after the call was made, so the call is already pending when the link dies, not
        // refused for a connection known to be dead.
        if (c.signal == SIGKILL)
            ::kill(pid_t(peer->processId()), SIGKILL);
        ASSERT_TRUE(testsupport::spinUntil([&] { return told > 0; }, 30000));
        EXPECT_EQ(reply.ok, c.answered) << reply.error.toStdString();
        EXPECT_TRUE(reply.error.contains(QString::fromLatin1(c.failure))) << reply.error.toStdString();
        if (c.answered) {
            EXPECT_EQ(reply.value.toString(), QStringLiteral("there"));
        }
        if (c.signal == SIGSTOP) {
            ::kill(pid_t(peer->processId()), SIGCONT);
            // The late answer to the abandoned call comes before this one's and is dropped.
            const IpcReply next = connection->call(QStringLiteral("echo"), {QStringLiteral("next")});
            ASSERT_TRUE(next.ok) << next.error.toStdString();
            EXPECT_EQ(next.value.toString(), QStringLiteral("next"));
        }
        // Checked last on purpose: in the stopped case the call above has by now let the late
        // answer pass, so a second telling would have been counted.
        EXPECT_EQ(told, 1);
    }
}

// Memory shared with another process arrives whole, several pieces in one call and calls one after the
// other, without its bytes going through the socket; memory the sender could still change or shrink is
// refused.
TEST_F(IpcTest, SharedMemoryReachesAnotherProcessWholeAndOnlySealedMemoryIsTaken)
{
    const QString name = uniqueName("shared");
    startPeer({QStringLiteral("serve"), name});
    auto connection = IpcConnection::connectToName(name);
    ASSERT_TRUE(connection);
    // Has to match what the peer's "measure" works out for the same bytes. Each step multiplies by
    // 31, so order counts: bytes 1, 2 give 1 * 31 + 2 = 33, while 2, 1 give 63. Overflow wraps, as
    // unsigned arithmetic does, and the mask clears the top bit so that the result fits a qint64.
    const auto sumOf = [](const QByteArray &bytes) {
        quint64 sum = 0;
        for (const char byte : bytes)
            sum = sum * 31 + quint8(byte);
        return qint64(sum & 0x7fffffffffffffffull);
    };
    // Nothing, a single byte, and 3145735 bytes, which is no multiple of 4096 and so ends partway
    // through a page.
    for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(3 * 1024 * 1024 + 7)}) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, Qt::Uninitialized);
        // index * 7 alone repeats every 256 bytes, which would make all pages alike. Adding the
        // page number makes neighbouring pages differ: byte 0 is 0 and byte 4096 is 1, so a
        // shifted or swapped page changes the sum.
        for (qsizetype index = 0; index < size; ++index)
            bytes[index] = char(index * 7 + index / 4096);
        const auto memory = IpcSharedMemory::withBytes(bytes.constData(), bytes.size());
        ASSERT_TRUE(memory);
        // Twice in a row, so that the second call's descriptor is not taken for the first one's.
        for (int round = 0; round < 2; ++round) {
            const IpcReply reply = connection->call(QStringLiteral("measure"), {QVariant::fromValue(memory)});
            ASSERT_TRUE(reply.ok) << reply.error.toStdString();
            EXPECT_EQ(reply.value.toList(), (QVariantList{qint64(size), sumOf(bytes)}));
        }
    }
    EXPECT_TRUE(connection->isValid());

    // A memory file without seals, and a file that is no memory file at all.
    const int unsealed = ::memfd_create("unsealed", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    // The file allows seals but has none set, and it is given a size below, so the missing seals
    // are what is left to refuse it for.
    ASSERT_GE(unsealed, 0);
    ASSERT_EQ(::ftruncate(unsealed, 4096), 0);
    EXPECT_FALSE(IpcSharedMemory::adopt(unsealed));
    const int plain = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(plain, 0);
    EXPECT_FALSE(IpcSharedMemory::adopt(plain));
}

// What an operation leaves for after its call runs once the caller has its answer and is out of the call's
// wait, or is told the link died when the caller goes first; outside a served call nothing is left.
TEST_F(IpcTest, WorkLeftForAfterAServedCallRunsOnceTheCallerIsPastIt)
{
    struct Case {
        const char *name;
        bool callerStays;
    };
    const Case cases[] = {{"the caller stays", true}, {"the caller goes", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Turns true as soon as the caller's call is over. Caller and server share this thread, so
        // work run during the call's wait would still see false.
        bool callerReturned = false;
        std::optional<bool> told;
        bool returnedWhenTold = false;
        int tellings = 0;
        auto root = std::make_shared<IpcExportedObject>();
        root->addOperation(QStringLiteral("announce"), 0, [&](const QVariantList &) {
            // Called while the operation is being served, which is when there is a call to wait
            // for. Its result travels back as the reply, so the caller can check that the work was
            // accepted.
            const bool left = IpcConnection::whenServedCallHasReturned([&](bool returned) {
                told = returned;
                // Copied at the moment the work runs; looking at callerReturned after the spin
                // would show true in any case.
                returnedWhenTold = callerReturned;
                ++tellings;
            });
            return QVariant(left);
        });
        const QString name = uniqueName(c.callerStays ? "stays" : "goes");
        auto server = IpcServer::registerName(name, root);
        ASSERT_TRUE(server);
        auto connection = IpcConnection::connectToName(name);
        ASSERT_TRUE(connection);
        const IpcReply reply = connection->call(QStringLiteral("announce"));
        callerReturned = true;
        ASSERT_TRUE(reply.ok) << reply.error.toStdString();
        EXPECT_TRUE(reply.value.toBool());
        // Dropped straight after the call, with no turn of the event loop in between, so the work
        // is still pending when the caller's end goes away and has to be told false.
        if (!c.callerStays)
            connection.reset();
        ASSERT_TRUE(testsupport::spinUntil([&] { return told.has_value(); }));
        EXPECT_EQ(*told, c.callerStays);
        EXPECT_TRUE(returnedWhenTold) << "told while the caller still waited in its call";
        // The link answers the next call as before, and the work ran once.
        if (c.callerStays) {
            EXPECT_TRUE(connection->call(QStringLiteral("announce")).ok);
            // Each served call leaves its own piece of work, so the second call brings the count
            // to 2; work that ran twice for one call would push it past that.
            ASSERT_TRUE(testsupport::spinUntil([&] { return tellings == 2; }));
        }
        EXPECT_EQ(tellings, c.callerStays ? 2 : 1);
    }
    // With no call being served the function answers false and must not keep the work; the failure
    // inside it would show if it ran.
    EXPECT_FALSE(
        IpcConnection::whenServedCallHasReturned([](bool) { ADD_FAILURE() << "ran outside a call"; }));
}
