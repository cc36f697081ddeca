#pragma once

#include "Platform/Foundation/Error.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;
class RKBrowserSignIn;

// A sign-in with OAuth 2 in the person's own browser: the service's authorisation page opens in the
// browser, which the service sends back to a one-time address on this computer's loopback with the
// authorisation code (RFC 8252, with PKCE). While the browser is open a window-modal sheet on the given
// window waits, with a Cancel button. Main thread only.
class RKOAuth2SignIn : public QObject {
    Q_OBJECT

public:
    struct Grant {
        QString code;
        QString redirectUri;
        QString codeVerifier;
    };
    // Called once: with the grant, or with an error (empty for a sign-in the person cancelled).
    using Completion = std::function<void(const Grant &grant, const platform::Error &error)>;

    RKOAuth2SignIn(const QUrl &authorizationUrl, const QString &clientId, const QString &scope,
                   const QString &waitingText, QWidget *window, Completion completion);
    ~RKOAuth2SignIn() override;

    bool start();
    void cancel();

private:
    void finish(const Grant &grant, const platform::Error &error);

    QUrl mAuthorizationUrl;
    QString mClientId;
    QString mScope;
    QString mWaitingText;
    QPointer<QWidget> mWindow;
    Completion mCompletion;
    RKBrowserSignIn *mBrowser = nullptr;
    QString mState;
    QString mCodeVerifier;
    bool mFinished = false;
};

// Random text for states and verifiers: URL-safe base64 of the bytes.
QString randomUrlSafeText(int bytes);
