#pragma once

#include "Platform/Foundation/Error.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

class QDialog;
class QTcpServer;
class QWidget;

// A sign-in in the person's own browser: the service's page opens in the browser, which the service
// sends back to a one-time address on this computer's loopback with its answer in the query (RFC 8252).
// While the browser is open a window-modal sheet on the given window waits, with a Cancel button.
// Main thread only.
class RKBrowserSignIn : public QObject {
    Q_OBJECT

public:
    // Called once: with the answer's query, or with an error (none for a sign-in the person cancelled:
    // the query is then empty).
    using Answer = std::function<void(const QUrlQuery &answer, const platform::Error &error)>;
    // Whether an answer that arrived belongs to this sign-in (others are turned away).
    using Ours = std::function<bool(const QUrlQuery &answer)>;

    RKBrowserSignIn(const QString &waitingText, QWidget *window);
    ~RKBrowserSignIn() override;

    // Listens on the loopback; false when no address can be had.
    bool listen();
    // The address the browser is sent back to ("http://127.0.0.1:<port>/").
    QString redirectUri() const { return mRedirectUri; }
    // The sheet, and the page in the browser.
    void open(const QUrl &page, Ours ours, Answer answer);
    void cancel();

private:
    void finish(const QUrlQuery &answer, const platform::Error &error);

    QString mWaitingText;
    QPointer<QWidget> mWindow;
    QTcpServer *mServer = nullptr;
    QPointer<QDialog> mSheet;
    QString mRedirectUri;
    Ours mOurs;
    Answer mAnswer;
    bool mFinished = false;
};
