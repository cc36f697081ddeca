/*
 * Waits for a browser sign-in by running a small HTTP server on the local machine while a sheet
 * offers to cancel. Call listen first, since the redirect address that the sign-in page needs is
 * known only once a port is bound, then open. An accepted redirect, a cancel and a browser that
 * will not start all end in finish, which lets only the first of them through.
 */
#include "Plugins/Shared/RKBrowserSignIn.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QVBoxLayout>

RKBrowserSignIn::RKBrowserSignIn(const QString &waitingText, QWidget *window)
    : mWaitingText(waitingText), mWindow(window)
{
}

RKBrowserSignIn::~RKBrowserSignIn()
{
    if (mSheet)
        mSheet->deleteLater();
}

bool RKBrowserSignIn::listen()
{
    // A repeated call does not bind again. It returns false if the first attempt failed or the
    // sign-in has already ended.
    if (mServer)
        return mServer->isListening();
    mServer = new QTcpServer(this);
    if (!mServer->listen(QHostAddress::LocalHost, 0))
        return false;
    mRedirectUri = QStringLiteral("http://127.0.0.1:%1/").arg(mServer->serverPort());
    connect(mServer, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so all of them are taken.
        while (QTcpSocket *socket = mServer->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                // The request line may arrive in pieces; readyRead comes again with the rest.
                if (!socket->canReadLine())
                    return;
                const QList<QByteArray> line = socket->readLine().trimmed().split(' ');
                // From "GET /?code=x HTTP/1.1" the second word is the target, and its query is
                // code=x.
                const QUrl target = line.size() >= 2 ? QUrl(QString::fromLatin1(line.at(1))) : QUrl();
                const QUrlQuery query(target);
                // Until open has set mOurs, each request is turned away. A stray request, such as
                // one for an icon, gets a page but does not end the wait.
                const bool ours = !mFinished && mOurs && mOurs(query);
                const char *page = ours ? "Ravik has your answer. You may close this page."
                                        : "This page is not part of a sign-in.";
                socket->write(QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n"
                                         "Connection: close\r\n\r\n") +
                              page);
                socket->disconnectFromHost();
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                if (!ours)
                    return;
                // Ended once the browser's connection is done with, from the event loop itself.
                QTimer::singleShot(0, this, [this, query] { finish(query, {}); });
            });
        }
    });
    return true;
}

void RKBrowserSignIn::open(const QUrl &page, Ours ours, Answer answer)
{
    if (mFinished) {
        // Cancelled before the page was known.
        if (answer)
            answer({}, {});
        return;
    }
    mOurs = std::move(ours);
    mAnswer = std::move(answer);
    mSheet = new QDialog(mWindow);
    mSheet->setObjectName(QStringLiteral("OAuth2SignInSheet"));
    // Window modality needs a parent window, so without one the sheet blocks the whole
    // application.
    mSheet->setWindowModality(mWindow ? Qt::WindowModal : Qt::ApplicationModal);
    auto *column = new QVBoxLayout(mSheet);
    column->addWidget(new QLabel(mWaitingText, mSheet));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, mSheet);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, mSheet, &QDialog::reject);
    connect(mSheet, &QDialog::rejected, this, [this] { cancel(); });
    mSheet->open();
    if (!QDesktopServices::openUrl(page))
        finish({}, platform::Error::withDescription(QStringLiteral("NSURLErrorDomain"), -1004,
                                                    QStringLiteral("The browser could not be opened")));
}

void RKBrowserSignIn::cancel()
{
    // An empty answer with an empty error is how the caller recognises a cancel.
    finish({}, {});
}

void RKBrowserSignIn::finish(const QUrlQuery &answer, const platform::Error &error)
{
    if (mFinished)
        return;
    mFinished = true;
    if (mServer)
        mServer->close();
    if (mSheet) {
        // With its signals blocked, closing the sheet is not reported as a further event.
        const QSignalBlocker quiet(mSheet.data());
        mSheet->done(QDialog::Accepted);
    }
    // Comes last, when the server and the sheet are closed and no member is needed any more. If
    // finish ran before open, no handler is set yet and open gives the empty answer itself.
    if (mAnswer)
        mAnswer(answer, error);
}
