/*
 * Probes one https address with a GET and boils the outcome down to a single yes or no for the
 * delegate. newURL() arms the timer and starts the load; while the reply is under way the network
 * manager may ask for credentials, which come from the keyring first and from a modal sheet after
 * that. finished() sorts the result and end() passes it on. mReply marks the current probe, so the
 * late end of an aborted one is ignored.
 */
#include "NetworkInteraction/RKProxyClient.h"

#include "NetworkInteraction/KeyChainCreator.h"
#include "NetworkInteraction/RKServiceKeys.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "Platform/Foundation/Localization.h"

#include <QAuthenticator>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The service a proxy's sign-in is kept under in the keyring.
QString keyringServiceForProxy(const QString &host)
{
    // The prefix keeps a proxy's entry apart from the one askForCredentials() makes for a server,
    // so one host name can have both.
    return QStringLiteral("Ravik proxy ") + host;
}

} // namespace

QString RKProxyClient::urlToBeTestedForSite(const QString &site)
{
    // A service pointed at a stand-in on this computer is reached without a proxy: nothing to probe.
    if (RKServiceKeys::usesStandIn(site))
        return {};
    // Sites missing here, such as FTP, give an empty address, which the caller takes as nothing to
    // probe.
    static const std::pair<const QString *, const char *> hosts[] = {
        {&kFlickrSiteId, "www.flickr.com"},     {&kYouTubeSiteId, "www.youtube.com"},
        {&kEverNoteSiteid, "www.evernote.com"}, {&kTumblrSiteId, "www.tumblr.com"},
        {&kDropboxSiteID, "www.dropbox.com"},
    };
    for (const auto &[id, host] : hosts)
        if (*id == site)
            return QStringLiteral("https://%1/").arg(QString::fromLatin1(host));
    return {};
}

RKProxyClient::RKProxyClient(RKProxyClientDelegate *delegate, QObject *parent)
    : QObject(parent), mDelegate(delegate), mNetwork(new QNetworkAccessManager(this))
{
    // The proxy of the desktop's settings (on Linux: the proxy environment variables), read at each probe.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    // A tick every 15 seconds starts the load again if none is running; startLoad() ignores it
    // while a reply is pending.
    mReloadTimer.setInterval(15000);
    connect(&mReloadTimer, &QTimer::timeout, this, [this] { startLoad(); });
    // The authenticator has to be filled in before this slot returns; left untouched, the request
    // ends with an authentication error.
    connect(mNetwork, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            [this](const QNetworkProxy &proxy, QAuthenticator *authenticator) {
                askForCredentials(proxy.hostName(), true, authenticator);
            });
    connect(mNetwork, &QNetworkAccessManager::authenticationRequired, this,
            [this](QNetworkReply *reply, QAuthenticator *authenticator) {
                // Server credentials only over an encrypted connection.
                if (reply->url().scheme() == QLatin1String("https"))
                    askForCredentials(reply->url().host(), false, authenticator);
            });
    connect(mNetwork, &QNetworkAccessManager::finished, this,
            [this](QNetworkReply *reply) { finished(reply); });
}

RKProxyClient::~RKProxyClient()
{
    // Stops the reply while the members its signals reach still exist. The sheet belongs to the
    // delegate's window or to nobody, so it is deleted by hand.
    cancelLoad();
    delete mAuthSheet;
}

void RKProxyClient::newURL(const QString &address)
{
    cancelLoad();
    mUrlString = address.trimmed();
    const QUrl url(mUrlString);
    if (mUrlString.isEmpty() || url.scheme() != QLatin1String("https"))
        return;
    mCancelled = false;
    mReloadTimer.start();
    startLoad();
}

void RKProxyClient::cancelLoad()
{
    mReloadTimer.stop();
    if (mReply) {
        // The member is cleared before abort(), which emits finished at once: finished() then sees
        // a reply that is not the current one and tells the delegate nothing.
        QNetworkReply *reply = mReply;
        mReply = nullptr;
        reply->abort();
        reply->deleteLater();
    }
}

void RKProxyClient::startLoad()
{
    if (mReply)
        return;
    QNetworkRequest request{QUrl(mUrlString)};
    // Redirects are followed unless they lead from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    mReply = mNetwork->get(request);
}

void RKProxyClient::finished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != mReply)
        return;
    mReply = nullptr;
    const QNetworkReply::NetworkError error = reply->error();
    // mCancelled covers a closed sheet, the two errors a refused sign-in. A host that is not found
    // matches none of them and goes on to end(true).
    if (mCancelled || error == QNetworkReply::ProxyAuthenticationRequiredError ||
        error == QNetworkReply::AuthenticationRequiredError) {
        end(false);
        return;
    }
    // Everything else passes, an unreachable host included: the transfer reports its own errors.
    end(true);
}

void RKProxyClient::end(bool passed)
{
    mReloadTimer.stop();
    if (!mDelegate)
        return;
    // The delegate is called last, because it may dispose of this probe inside the call.
    if (passed)
        mDelegate->performProcedure();
    else
        mDelegate->cancelProcedure();
}

void RKProxyClient::buildSheet()
{
    if (mAuthSheet)
        return;
    mAuthSheet = new QDialog(mDelegate ? mDelegate->getAppWindow() : nullptr);
    mAuthSheet->setObjectName(QStringLiteral("ProxyAuthenticationWindow"));
    mAuthSheet->setWindowTitle(platform::localized(QStringLiteral("Proxy sign-in title")));
    auto *column = new QVBoxLayout(mAuthSheet);
    mAuthPrompt = new QLabel(mAuthSheet);
    // The host name comes from the network, so it is shown literally and not read as markup.
    mAuthPrompt->setTextFormat(Qt::PlainText);
    mAuthPrompt->setWordWrap(true);
    column->addWidget(mAuthPrompt);
    auto *form = new QFormLayout;
    mUserField = new QLineEdit(mAuthSheet);
    mPassField = new QLineEdit(mAuthSheet);
    mPassField->setEchoMode(QLineEdit::Password);
    form->addRow(platform::localized(QStringLiteral("Proxy user name")), mUserField);
    form->addRow(platform::localized(QStringLiteral("Proxy password")), mPassField);
    column->addLayout(form);
    mSaveSwitch = new QCheckBox(platform::localized(QStringLiteral("Proxy keep password")), mAuthSheet);
    column->addWidget(mSaveSwitch);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, mAuthSheet);
    connect(buttons, &QDialogButtonBox::accepted, mAuthSheet, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, mAuthSheet, &QDialog::reject);
    column->addWidget(buttons);
}

void RKProxyClient::askForCredentials(const QString &host, bool proxy, QAuthenticator *authenticator)
{
    const QString service = proxy ? keyringServiceForProxy(host) : QStringLiteral("Ravik server ") + host;
    // Kept credentials first, unless they were refused already on this probe.
    const QString tried = mProxyDetailsDict.value(service).toString();
    QString password;
    // A kept entry is used once per client: after that the service is in mProxyDetailsDict, and
    // the next request for it means a refusal and goes to the sheet.
    if (tried.isEmpty() && !mProxyDetailsDict.contains(service + QStringLiteral("#asked")) &&
        KeyChainCreator::getFromKeyChainUser(QStringLiteral("user"), password, service) &&
        !password.isEmpty()) {
        // The entry is the user name, a line break and the password. Only the first break splits
        // it: "anna\nab\ncd" gives "anna" and "ab\ncd".
        const QString user = password.section(u'\n', 0, 0);
        authenticator->setUser(user);
        authenticator->setPassword(password.section(u'\n', 1));
        mProxyDetailsDict.insert(service, user);
        return;
    }
    buildSheet();
    mReloadTimer.stop();
    mAuthPrompt->setText(platform::localized(QStringLiteral("Proxy details string")) + host + u'.');
    mPassField->clear();
    mSaveSwitch->setChecked(false);
    // Window modality needs a parent window; without one the sheet blocks the whole application.
    mAuthSheet->setWindowModality(mAuthSheet->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    // The network waits for the answer inside this call.
    const bool answered = mAuthSheet->exec() == QDialog::Accepted;
    mAuthSheet->hide();
    mProxyDetailsDict.insert(service + QStringLiteral("#asked"), true);
    if (!answered) {
        // With the authenticator left empty the request fails, and this flag makes finished()
        // report the sign-in as given up.
        mCancelled = true;
        return;
    }
    authenticator->setUser(mUserField->text());
    authenticator->setPassword(mPassField->text());
    mProxyDetailsDict.insert(service, mUserField->text());
    if (mSaveSwitch->isChecked())
        KeyChainCreator::addToKeyChainUser(QStringLiteral("user"),
                                           mUserField->text() + u'\n' + mPassField->text(), service);
    mReloadTimer.start();
}
