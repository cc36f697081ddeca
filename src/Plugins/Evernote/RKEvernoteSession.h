#pragma once

#include "Platform/Foundation/Error.h"
#include "Plugins/Evernote/EDAMNoteStore.h"
#include "Plugins/Shared/RKPluginHttp.h"

#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QWidget;
class RKBrowserSignIn;

// The one session of the Evernote plug-in: the consumer of the keys file, the sign-in (OAuth 1.0a in
// the person's browser, sent back to this computer's loopback), the authentication token the service
// gave (kept in the keyring, never elsewhere, so the sign-in outlives the program) and the calls of the
// service's user store and note store made with it, over HTTPS. Cancelling ends every call in flight.
class RKEvernoteSession {
public:
    using LoginCompletion = std::function<void(bool signedIn, const platform::Error &error)>;

    static RKEvernoteSession *sharedSession();
    RKEvernoteSession(const RKEvernoteSession &) = delete;
    RKEvernoteSession &operator=(const RKEvernoteSession &) = delete;

    bool hasConsumer() const;
    // The service's host, as share addresses name it.
    static QString serviceHost() { return QStringLiteral("www.evernote.com"); }
    // An address of the service (the stand-in's when a test names one).
    static QUrl serviceUrl(const QString &path);

    // Starts a sign-in from the worker thread that asks; the completion is called once.
    void authenticateWithWindow(QWidget *window, LoginCompletion completion);
    // Whether a token is there (restored from the keyring when none is in memory).
    bool isAuthenticated();
    void logout();
    // Ends the sign-in and every call in flight; later calls fail until the flag is cleared.
    void cancelAllOperations();
    void clearCancelledFlag();

    std::optional<QVariantMap> getUser(platform::Error *error);
    std::optional<QVariantList> listNotebooks(platform::Error *error);
    std::optional<QVariantMap> createNotebook(const QString &name, platform::Error *error);
    // The new note's identifier.
    std::optional<QString> createNote(edam::NewNote note, platform::Error *error);
    // The note's share key.
    std::optional<QString> shareNote(const QString &noteGuid, platform::Error *error);

private:
    struct Login {
        QString token;
        QString noteStoreUrl;
        QString shard;
        QString userId;
    };

    RKEvernoteSession(QString consumerKey, QString consumerSecret);
    std::optional<Login> login();
    bool storeLogin(const Login &login);
    // One call: the answer's result, or the error (an expired sign-in is forgotten).
    std::optional<edam::ThriftValue> call(const QUrl &store, const QByteArray &name, const QByteArray &body,
                                          platform::Error *error);
    void signInAnswered(const QUrlQuery &answer, const platform::Error &error);
    void loginDidEnd(bool signedIn, const platform::Error &error);

    mutable QMutex mMutex;
    const QString mConsumerKey;
    const QString mConsumerSecret;
    std::optional<Login> mLogin;
    QString mRequestToken;
    QString mRequestTokenSecret;
    bool mCancelled = false;
    QSet<RKPluginHttp *> mCalls;
    LoginCompletion mLoginCompletion;
    QPointer<RKBrowserSignIn> mSignIn;
};

inline const QString kEvernoteLoginKey = QStringLiteral("EvernoteAuthentication");
