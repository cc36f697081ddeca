/*
 * Tests the probe that finds out, before an upload, whether a proxy wants a sign-in. A small
 * server on loopback plays the proxy, environment variables point the client at it, and a delegate
 * counts whether the procedure goes on or is cancelled. A request without credentials is answered
 * with 407, the client shows its sheet, and a timer fills it in and accepts or rejects it. Server
 * and environment have to be in place before the client is given a URL.
 */
#include "NetworkInteraction/RKProxyClient.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// A proxy on loopback that asks for a Basic sign-in, then lets the tunnel through and closes it (the
// probe's TLS then fails, which counts as passed).
class ProxyStandIn : public QObject {
public:
    ProxyStandIn()
    {
        // No port is named, so the system picks a free one; port() is valid only after this call.
        mServer.listen(QHostAddress::LocalHost);
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = mServer.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    // TCP may deliver a request in pieces, so they are gathered per socket until
                    // the blank line that ends the headers.
                    mBuffer[socket] += socket->readAll();
                    if (!mBuffer[socket].contains("\r\n\r\n"))
                        return;
                    // Taking the buffer also clears it, so a second request on the same socket
                    // starts from nothing.
                    const QByteArray request = mBuffer.take(socket);
                    requests.append(request);
                    if (!request.contains("Proxy-Authorization: Basic ")) {
                        // The zero content length tells the client that the reply is complete, and
                        // the socket stays open for another try.
                        socket->write(
                            "HTTP/1.1 407 Proxy Authentication Required\r\n"
                            "Proxy-Authenticate: Basic realm=\"test\"\r\nContent-Length: 0\r\n\r\n");
                        return;
                    }
                    socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
                    socket->flush();
                    socket->disconnectFromHost();
                });
            }
        });
    }
    quint16 port() const { return mServer.serverPort(); }
    QList<QByteArray> requests;

private:
    QTcpServer mServer;
    QMap<QTcpSocket *, QByteArray> mBuffer;
};

class ProbeDelegate : public RKProxyClientDelegate {
public:
    void performProcedure() override { ++passed; }
    void cancelProcedure() override { ++cancelled; }
    int passed = 0;
    int cancelled = 0;
};

struct ProxyEnvironment {
    explicit ProxyEnvironment(quint16 port)
    {
        const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(port);
        for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY"})
            qputenv(name, proxy);
        qunsetenv("no_proxy");
    }
    ~ProxyEnvironment()
    {
        for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY"})
            qunsetenv(name);
    }
};

} // namespace

TEST(RKProxyClientTest, TheServicesAreProbedOverHttpsOnly)
{
    for (const QString &site :
         {kFlickrSiteId, kYouTubeSiteId, kEverNoteSiteid, kTumblrSiteId, kDropboxSiteID})
        EXPECT_TRUE(RKProxyClient::urlToBeTestedForSite(site).startsWith(QStringLiteral("https://")))
            << site.toStdString();
    // This site has no address to probe, which is reported as an empty string.
    EXPECT_TRUE(RKProxyClient::urlToBeTestedForSite(kGoogleDriveSiteId).isEmpty());
    ProbeDelegate delegate;
    RKProxyClient client(&delegate);
    client.newURL(QStringLiteral("http://www.example.com/"));
    // Here the wait is expected to run out: for a plain http address neither callback may come
    // within the 300 ms.
    EXPECT_FALSE(testsupport::spinUntil([&] { return delegate.passed + delegate.cancelled > 0; }, 300));
}

TEST(RKProxyClientTest, AProxySignInIsAskedForAppliedAndAnAbandonedOneStopsTheUpload)
{
    for (const bool answer : {true, false}) {
        ProxyStandIn proxy;
        ProxyEnvironment environment(proxy.port());
        ProbeDelegate delegate;
        RKProxyClient client(&delegate);
        QTimer answerSheet;
        // Polls for the sheet, since it appears only after the 407 has come back. The timer stops
        // before the sheet is closed, so each run answers once.
        QObject::connect(&answerSheet, &QTimer::timeout, [&] {
            QDialog *sheet = client.authSheet();
            if (!sheet || !sheet->isVisible())
                return;
            answerSheet.stop();
            client.userField()->setText(QStringLiteral("ada"));
            client.passwordField()->setText(QStringLiteral("lovelace"));
            if (answer)
                sheet->accept();
            else
                sheet->reject();
        });
        // Started before the probe, so the sheet is answered even if showing it blocks the code
        // that opened it.
        answerSheet.start(20);
        client.newURL(QStringLiteral("https://www.flickr.com/"));
        ASSERT_TRUE(testsupport::spinUntil([&] { return delegate.passed + delegate.cancelled == 1; }, 30000))
            << answer;
        EXPECT_EQ(delegate.passed, answer ? 1 : 0);
        EXPECT_EQ(delegate.cancelled, answer ? 0 : 1);
        if (answer) {
            // At least two requests are needed: the first CONNECT is turned down, and a later one
            // carries the credentials typed into the sheet.
            ASSERT_GE(proxy.requests.size(), 2);
            EXPECT_TRUE(proxy.requests.first().startsWith("CONNECT www.flickr.com:443"));
            // Basic sign-in sends user and password joined by a colon in Base64, so "ada:lovelace"
            // travels as YWRhOmxvdmVsYWNl.
            EXPECT_TRUE(proxy.requests.last().contains("Proxy-Authorization: Basic " +
                                                       QByteArray("ada:lovelace").toBase64()));
        }
    }
}
