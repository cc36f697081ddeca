#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>

class QAuthenticator;
class QDialog;
class QCheckBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

// What the probe tells whoever started it.
class RKProxyClientDelegate {
public:
    virtual ~RKProxyClientDelegate() = default;
    // The probe passed: the upload may start.
    virtual void performProcedure() = 0;
    // The person gave up a sign-in, or it could not be made.
    virtual void cancelProcedure() = 0;
    virtual QWidget *getAppWindow() { return nullptr; }
};

// Loads a service's web address once through the desktop's proxy settings before an upload, so that a
// proxy that asks for a sign-in does so here, in a sheet, and not in the middle of the transfer. Only
// https addresses are probed: a password is never asked for, or sent, over plain HTTP. Any outcome but a
// refused or abandoned sign-in lets the upload go on. Main thread only.
class RKProxyClient : public QObject {
    Q_OBJECT

public:
    explicit RKProxyClient(RKProxyClientDelegate *delegate, QObject *parent = nullptr);
    ~RKProxyClient() override;

    // Stops a running probe and starts one of the address (nothing for an empty or non-https one).
    void newURL(const QString &address);
    void cancelLoad();
    void setDelegate(RKProxyClientDelegate *delegate) { mDelegate = delegate; }

    // The sign-in sheet, for the person and for tests.
    QDialog *authSheet() const { return mAuthSheet; }
    QLineEdit *userField() const { return mUserField; }
    QLineEdit *passwordField() const { return mPassField; }
    QCheckBox *saveSwitch() const { return mSaveSwitch; }
    QLabel *authPrompt() const { return mAuthPrompt; }
    QVariantMap proxyCredentials() const { return mProxyDetailsDict; }

    // The service's address to probe; empty for a site without one.
    static QString urlToBeTestedForSite(const QString &site);

private:
    void startLoad();
    void finished(QNetworkReply *reply);
    void askForCredentials(const QString &host, bool proxy, QAuthenticator *authenticator);
    void buildSheet();
    void end(bool passed);

    RKProxyClientDelegate *mDelegate;
    QNetworkAccessManager *mNetwork;
    QPointer<QNetworkReply> mReply;
    QTimer mReloadTimer;
    QString mUrlString;
    QVariantMap mProxyDetailsDict;
    QDialog *mAuthSheet = nullptr;
    QLabel *mAuthPrompt = nullptr;
    QLineEdit *mUserField = nullptr;
    QLineEdit *mPassField = nullptr;
    QCheckBox *mSaveSwitch = nullptr;
    bool mCancelled = false;
};
