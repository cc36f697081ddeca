#include "Platform/Network/LoopbackHttpServer.h"
#include "Platform/Network/TcpPeerCredentials.h"
#include "support/FileTransferServers.h"
#include "support/LoopbackHttpClient.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>

namespace {

// Takes every body whole and counts the bytes it was given.
class CountingReceiver : public platform::HttpBodyReceiver {
public:
    explicit CountingReceiver(std::atomic<qint64> *total) : mTotal(total) {}
    bool receive(const char *, size_t length) override
    {
        *mTotal += qint64(length);
        return true;
    }
    Answer finish(bool complete) override { return complete ? Answer{200, "OK"} : Answer{400, "cut"}; }

private:
    std::atomic<qint64> *mTotal;
};

constexpr qint64 kCap = 64 * 1024 * 1024;

class LoopbackHttpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mPort = testsupport::unusedLoopbackPort();
        mServer = std::make_unique<platform::LoopbackHttpServer>(
            quint16(mPort), kCap, [this] { return std::make_unique<CountingReceiver>(&mReceived); });
        ASSERT_TRUE(mServer->start());
    }

    int mPort = 0;
    std::atomic<qint64> mReceived{0};
    std::unique_ptr<platform::LoopbackHttpServer> mServer;
};

} // namespace

TEST_F(LoopbackHttpServerTest, OnlyAnExtensionsOrNoOriginPostingToThisLoopbackPortGetsThrough)
{
    const QByteArray here = "127.0.0.1:" + QByteArray::number(mPort);
    struct Case {
        const char *what;
        QByteArray request;
        int status;
    };
    const Case cases[] = {
        {"no origin", testsupport::httpPost(mPort, "a=b"), 200},
        {"firefox extension", testsupport::httpPost(mPort, "a=b", "moz-extension://1234-abcd"), 200},
        {"chrome extension", testsupport::httpPost(mPort, "a=b", "chrome-extension://abcdef"), 200},
        {"localhost by name",
         testsupport::httpPost(mPort, "a=b", {}, "localhost:" + QByteArray::number(mPort)), 200},
        {"a web page", testsupport::httpPost(mPort, "a=b", "https://pictures.example"), 403},
        {"a plain page", testsupport::httpPost(mPort, "a=b", "null"), 403},
        {"a renamed host",
         testsupport::httpPost(mPort, "a=b", {}, "rebound.example:" + QByteArray::number(mPort)), 403},
        {"another port", testsupport::httpPost(mPort, "a=b", {}, "127.0.0.1:80"), 403},
        {"a file asked for", "GET /tempImage.txt HTTP/1.1\r\nHost: " + here + "\r\nConnection: close\r\n\r\n",
         405},
        {"a put", "PUT /x HTTP/1.1\r\nHost: " + here + "\r\nContent-Length: 1\r\nConnection: close\r\n\r\nx",
         405},
    };
    for (const Case &c : cases)
        EXPECT_EQ(testsupport::loopbackHttpStatus(mPort, {c.request}), c.status) << c.what;
}

TEST_F(LoopbackHttpServerTest, ABodyAboveTheCapIsAnswered413WhetherItsLengthIsDeclaredOrChunked)
{
    const QByteArray body(kCap + 1024 * 1024, 'A');
    EXPECT_EQ(testsupport::loopbackHttpStatus(mPort, {testsupport::httpPost(mPort, body)}), 413);
    QList<QByteArray> chunked{"POST / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(mPort) +
                              "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"};
    const QByteArray piece(1024 * 1024, 'A');
    for (int i = 0; i < 66; ++i)
        chunked.append(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
    chunked.append("0\r\n\r\n");
    EXPECT_EQ(testsupport::loopbackHttpStatus(mPort, chunked), 413);
    EXPECT_LE(mReceived.load(), kCap);
}

TEST_F(LoopbackHttpServerTest, AConnectionFromAnotherUserIsRefusedAndItsBodyNeverRead)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "becoming another user needs root";
    EXPECT_EQ(testsupport::loopbackHttpStatus(mPort, {testsupport::httpPost(mPort, "a=b")}, 65534), 403);
    EXPECT_EQ(mReceived.load(), 0);
    // The same request from this user is taken.
    EXPECT_EQ(testsupport::loopbackHttpStatus(mPort, {testsupport::httpPost(mPort, "a=b")}), 200);
}

TEST_F(LoopbackHttpServerTest, ThePortIsThisServersAloneAndFreeAgainOnceItStops)
{
    platform::LoopbackHttpServer second(quint16(mPort), kCap, {});
    QString error;
    EXPECT_FALSE(second.start(&error));
    EXPECT_FALSE(error.isEmpty());
    mServer->stop();
    EXPECT_FALSE(mServer->isListening());
    EXPECT_TRUE(second.start(&error)) << error.toStdString();
    EXPECT_TRUE(second.isListening());
}

TEST(TcpPeerCredentialsTest, TheOtherEndOfALoopbackConnectionIsThisUsersAndNothingElseIsAnswered)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(client.waitForConnected(10000));
    ASSERT_TRUE(server.waitForNewConnection(10000));
    QTcpSocket *accepted = server.nextPendingConnection();
    ASSERT_NE(accepted, nullptr);
    const std::optional<uint> owner = platform::loopbackTcpPeerUserId(
        accepted->localAddress(), accepted->localPort(), accepted->peerAddress(), accepted->peerPort());
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(*owner, uint(::geteuid()));
    // A port pair no socket has, and an address off the loopback.
    EXPECT_FALSE(platform::loopbackTcpPeerUserId(accepted->localAddress(), accepted->localPort(),
                                                 accepted->peerAddress(), quint16(accepted->peerPort() + 1))
                     .has_value());
    EXPECT_FALSE(platform::loopbackTcpPeerUserId(QHostAddress(QStringLiteral("192.0.2.1")), 80,
                                                 QHostAddress(QStringLiteral("192.0.2.2")), 40000)
                     .has_value());
}
