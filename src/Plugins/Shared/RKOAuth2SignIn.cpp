#include "Plugins/Shared/RKOAuth2SignIn.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

QString randomUrlSafeText(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(data.data()), bytes / 4);
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

RKOAuth2SignIn::RKOAuth2SignIn(const QUrl &authorizationUrl, const QString &clientId, const QString &scope,
                               const QString &waitingText, QWidget *window, Completion completion)
    : mAuthorizationUrl(authorizationUrl), mClientId(clientId), mScope(scope), mWaitingText(waitingText),
      mWindow(window), mCompletion(std::move(completion))
{
}

RKOAuth2SignIn::~RKOAuth2SignIn()
{
    if (mSheet)
        mSheet->deleteLater();
}

bool RKOAuth2SignIn::start()
{
    mServer = new QTcpServer(this);
    if (!mServer->listen(QHostAddress::LocalHost, 0))
        return false;
    connect(mServer, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = mServer->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                const QList<QByteArray> line = socket->readLine().trimmed().split(' ');
                const QUrl target = line.size() >= 2 ? QUrl(QString::fromLatin1(line.at(1))) : QUrl();
                const QUrlQuery query(target);
                const bool ours = query.queryItemValue(QStringLiteral("state")) == mState;
                const char *page = ours ? "Ravik has your answer. You may close this page."
                                        : "This page is not part of a sign-in.";
                socket->write(QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n"
                                         "Connection: close\r\n\r\n") +
                              page);
                socket->disconnectFromHost();
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                if (!ours || mFinished)
                    return;
                const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
                if (code.isEmpty()) {
                    const QString reason = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
                    QVariantMap info{{QStringLiteral("error"), reason},
                                     {platform::kLocalizedDescriptionKey, reason}};
                    // A refusal by the person is a cancelled sign-in.
                    const platform::Error refused = reason == QLatin1String("access_denied")
                                                        ? platform::Error(QStringLiteral("NSURLErrorDomain"), -1001, info)
                                                        : platform::Error(QStringLiteral("OAuth2"), 400, info);
                    QTimer::singleShot(0, this, [this, refused] { finish({}, refused); });
                    return;
                }
                // Ended once the browser's connection is done with, from the event loop itself.
                QTimer::singleShot(0, this, [this, code] { finish({code, mRedirectUri, mCodeVerifier}, {}); });
            });
        }
    });
    mState = randomUrlSafeText(24);
    mCodeVerifier = randomUrlSafeText(48);
    mRedirectUri = QStringLiteral("http://127.0.0.1:%1/").arg(mServer->serverPort());
    const QByteArray challenge =
        QCryptographicHash::hash(mCodeVerifier.toLatin1(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    QUrl url = mAuthorizationUrl;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("client_id"), mClientId);
    query.addQueryItem(QStringLiteral("redirect_uri"), mRedirectUri);
    query.addQueryItem(QStringLiteral("scope"), mScope);
    query.addQueryItem(QStringLiteral("state"), mState);
    query.addQueryItem(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    query.addQueryItem(QStringLiteral("access_type"), QStringLiteral("offline"));
    url.setQuery(query);

    mSheet = new QDialog(mWindow);
    mSheet->setObjectName(QStringLiteral("OAuth2SignInSheet"));
    mSheet->setWindowModality(mWindow ? Qt::WindowModal : Qt::ApplicationModal);
    auto *column = new QVBoxLayout(mSheet);
    column->addWidget(new QLabel(mWaitingText, mSheet));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, mSheet);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, mSheet, &QDialog::reject);
    connect(mSheet, &QDialog::rejected, this, [this] { cancel(); });
    mSheet->open();
    if (!QDesktopServices::openUrl(url)) {
        finish({}, platform::Error::withDescription(QStringLiteral("NSURLErrorDomain"), -1004,
                                                    QStringLiteral("The browser could not be opened")));
        return true;
    }
    return true;
}

void RKOAuth2SignIn::cancel()
{
    finish({}, {});
}

void RKOAuth2SignIn::finish(const Grant &grant, const platform::Error &error)
{
    if (mFinished)
        return;
    mFinished = true;
    if (mServer)
        mServer->close();
    if (mSheet) {
        const QSignalBlocker quiet(mSheet.data());
        mSheet->done(QDialog::Accepted);
    }
    if (mCompletion)
        mCompletion(grant, error);
}
