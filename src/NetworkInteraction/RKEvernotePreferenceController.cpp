/*
 * Runs the settings view of one plug-in account: edits to the name and the copy option go straight
 * into the active account, and are ignored while there is none. Signing in shows the spinner, may
 * first probe the service's address through a proxy client, then hands over to the account, which
 * answers through didEndWithInfo or didErrorOccured; both stop the spinner and bring the button up
 * to date. A discard flag, set when the account is unloaded and cleared when a sign-in starts,
 * keeps late answers from reaching the share delegate.
 */
#include "NetworkInteraction/RKEvernotePreferenceController.h"

#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKErrorUtility.h"
#include "NetworkInteraction/RKPluginAccount.h"
#include "NetworkInteraction/RKPublishUtility.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/RKErrorPresenter.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

QString text(const char *key)
{
    return platform::localized(QString::fromLatin1(key));
}

} // namespace

// The view is built once, without a parent, and reused for whichever account is loaded; the
// destructor deletes it together with its child controls.
RKEvernotePreferenceController::RKEvernotePreferenceController(const QString &siteId,
                                                               RKShareDelegate *shareDelegate,
                                                               QObject *parent)
    : RKSitePrefCommonController(shareDelegate, parent), mSiteId(siteId)
{
    mAccountsView = new QWidget;
    mAccountsView->setObjectName(QStringLiteral("PluginAccountView_") + siteId);
    mAccountsView->setFixedSize(kViewWidth, kViewHeight);
    auto *nameLabel = new QLabel(text("FTP_PREF_ACCOUNT_NAME"), mAccountsView);
    nameLabel->setGeometry(0, kAccountNameField.y(), 132, kAccountNameField.height());
    nameLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mAccountNameField = new QLineEdit(mAccountsView);
    mAccountNameField->setObjectName(QStringLiteral("AccountNameField"));
    mAccountNameField->setGeometry(kAccountNameField);
    mAuthorizeButton = new QPushButton(text("YOUTUBE AUTHENTICATION SIGNIN STRING"), mAccountsView);
    mAuthorizeButton->setObjectName(QStringLiteral("AuthorizeButton"));
    mAuthorizeButton->setGeometry(kAuthorizeButton);
    mAutenticationProgressIndicator = new QProgressBar(mAccountsView);
    // A range of 0 to 0 makes Qt draw a busy indicator instead of a percentage.
    mAutenticationProgressIndicator->setRange(0, 0);
    mAutenticationProgressIndicator->setGeometry(kProgressIndicator);
    mAutenticationProgressIndicator->setTextVisible(false);
    mAutenticationProgressIndicator->hide();
    mCopyToClipBoard = new QCheckBox(text("Copy URL to clipboard"), mAccountsView);
    mCopyToClipBoard->setObjectName(QStringLiteral("CopyURLToClipBoardBox"));
    mCopyToClipBoard->setGeometry(kCopyToClipBoardBox);
    auto *openURL = new QCheckBox(
        text(siteId == kTumblrSiteId ? "AFTER_PUBLISHING_VIDEOS/PHOTOS" : "AFTER_PUBLISHING_PHOTOS"),
        mAccountsView);
    openURL->setGeometry(kOpenURLBox);
    setOpenURLCheckBox(openURL);

    connect(mAuthorizeButton, &QPushButton::clicked, this, [this] { authenticateAccount(); });
    connect(mCopyToClipBoard, &QCheckBox::clicked, this, [this] { copyURLToClipBoard(); });
    // textEdited fires for typing but not for setText, so filling the field from the account does
    // not write the name back into it.
    connect(mAccountNameField, &QLineEdit::textEdited, this, [this] { textDidChange(); });
    connect(mAccountNameField, &QLineEdit::editingFinished, this, [this] { textDidEndEditing(); });
    // The handler compares the notification's object with this controller, so a name change posted
    // for another controller leaves this field alone. An empty name becomes the site's default
    // before it is shown.
    platform::NotificationCenter::defaultCenter().addObserver(
        kAccountNameChangedNotification, nullptr,
        [this](const platform::Notification &notification) {
            if (notification.object != static_cast<const void *>(this) || !mActiveAccount)
                return;
            if (mActiveAccount->accountName().isEmpty())
                mActiveAccount->setAccountName(defaulAccountName());
            mAccountNameField->setText(mActiveAccount->accountName());
        },
        this);
}

RKEvernotePreferenceController::~RKEvernotePreferenceController()
{
    // The observer's handler captures this, so it has to be removed before the object goes.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    unloadProxyDetails();
    delete mAccountsView;
}

QString RKEvernotePreferenceController::defaulAccountName() const
{
    return RKPublishUtility::defaultAccountNameForSite(mSiteId);
}

// The initial state of the copy box for an account that has no stored choice: 0 (off) for
// Evernote, 1 (on) for the other services.
int RKEvernotePreferenceController::copyToClipboardDefaultvalue() const
{
    return mSiteId == kEverNoteSiteid ? 0 : 1;
}

int RKEvernotePreferenceController::defaulURLPublishingValue() const
{
    return mSiteId == kEverNoteSiteid ? 0 : 1;
}

bool RKEvernotePreferenceController::shouldShowAlertForLinkSharing() const
{
    return mSiteId == kEverNoteSiteid;
}

// The account is made active before its details are shown, because initializeAccountInfoView works
// on the active account. With a null account the controls keep their contents, and the view is
// still handed to the delegate.
void RKEvernotePreferenceController::loadAccount(const std::shared_ptr<RKAccount> &account, QWidget *)
{
    setActiveAccount(account);
    if (account)
        initializeAccountInfoView(account->getAccountInfo());
    if (mShareDelegate)
        mShareDelegate->loadView(mAccountsView);
}

void RKEvernotePreferenceController::initializeAccountInfoView(const QVariantMap &info)
{
    if (!mActiveAccount)
        return;
    const QString name = info.value(kAccountName).toString();
    // The default name is shown as an empty field, while the account itself still carries it. A
    // name the person chose is shown as it is.
    if (name.isEmpty() || name == defaulAccountName()) {
        mActiveAccount->setAccountName(defaulAccountName());
        mAccountNameField->clear();
    } else {
        mAccountNameField->setText(name);
    }
    // The default is stored first and the box is then set from the stored property, so the box and
    // the account agree even on the first load.
    if (!info.contains(kCopyURLToClipBoard))
        mActiveAccount->updateProperty(kCopyURLToClipBoard, copyToClipboardDefaultvalue());
    mCopyToClipBoard->setChecked(mActiveAccount->getPropertyforkey(kCopyURLToClipBoard).toInt() == 1);
    updateUIForAccountStatus();
    refreshUI();
}

void RKEvernotePreferenceController::unloadAccount()
{
    // Responses are discarded before the request is cancelled, so an error raised by the cancel
    // itself brings up no message.
    setDiscardResponse(true);
    unloadProxyDetails();
    if (mActiveAccount)
        mActiveAccount->cancelAuthenticationRequest();
    showProgresss(false);
}

void RKEvernotePreferenceController::refreshUI()
{
    RKSitePrefCommonController::refreshUI();
    if (!mActiveAccount)
        return;
    if (!mActiveAccount->getAccountInfo().contains(kCopyURLToClipBoard))
        mActiveAccount->updateProperty(kCopyURLToClipBoard, copyToClipboardDefaultvalue());
    mCopyToClipBoard->setChecked(mActiveAccount->getPropertyforkey(kCopyURLToClipBoard).toInt() == 1);
}

void RKEvernotePreferenceController::reloadAccountData()
{
    // During a sign-in nothing is refreshed: updateUIForAccountStatus enables the button, which
    // showProgresss keeps disabled until the answer comes.
    if (!mActiveAccount || mActiveAccount->isAuthInProgress())
        return;
    updateUIForAccountStatus();
    refreshUI();
}

void RKEvernotePreferenceController::resetAuthenticationAndProgressButton()
{
    if (mActiveAccount)
        mActiveAccount->cancelAuthenticationRequest();
    showProgresss(false);
}

// Starts a sign-in. With a probe, the flow goes from newURL to performProcedure or
// cancelProcedure, which lead to continueAuthentication or cancelAuthentication; without one it
// goes on directly.
void RKEvernotePreferenceController::signIn()
{
    setDiscardResponse(false);
    showProgresss(true);
    const QString address = RKProxyClient::urlToBeTestedForSite(mSiteId);
    // Google Drive signs in at once; the others probe their service's address through the proxy first.
    if (mSiteId == kGoogleDriveSiteId || address.isEmpty()) {
        continueAuthentication();
        return;
    }
    // A probe left from an earlier attempt is detached first, so its answer cannot continue or
    // fail this attempt.
    unloadProxyDetails();
    mProxyClient = std::make_unique<RKProxyClient>(this);
    mProxyClient->newURL(address);
}

void RKEvernotePreferenceController::unloadProxyDetails()
{
    if (!mProxyClient)
        return;
    // The delegate is cleared before the deferred deletion, because the client lives on until the
    // event loop runs and could otherwise still call back.
    mProxyClient->setDelegate(nullptr);
    mProxyClient.release()->deleteLater();
}

void RKEvernotePreferenceController::continueAuthentication()
{
    // This can run inside the client's own callback, so the client is given up with deleteLater
    // rather than deleted on the spot.
    if (mProxyClient)
        mProxyClient.release()->deleteLater();
    if (!mActiveAccount)
        return;
    // The account counts as signed out until the service confirms the new sign-in.
    mActiveAccount->setIsValidated(false);
    setDiscardResponse(false);
    showProgresss(true);
    mActiveAccount->authenticateWithDelegate(this);
}

void RKEvernotePreferenceController::cancelAuthentication()
{
    if (mProxyClient)
        mProxyClient.release()->deleteLater();
    // A failed probe takes the same path as a failed sign-in, so the spinner, the validated flag
    // and the message are handled in one place.
    didErrorOccured(platform::Error::withDescription(kNetworkConnectionError, kNetworkConnectionErrorCode,
                                                     kNetworkConnectionError),
                    mActiveAccount.get());
}

void RKEvernotePreferenceController::signOut()
{
    if (!mActiveAccount)
        return;
    mActiveAccount->deleteSecureData();
    mActiveAccount->setIsValidated(false);
}

void RKEvernotePreferenceController::updateUIForAccountStatus()
{
    // Having no account counts as signed out, so the button then offers to sign in.
    const bool valid = mActiveAccount && mActiveAccount->isValidated();
    mAuthorizeButton->setEnabled(true);
    mAuthorizeButton->setText(
        text(valid ? "YOUTUBE AUTHENTICATION SIGNOUT STRING" : "YOUTUBE AUTHENTICATION SIGNIN STRING"));
}

// The button is disabled while busy, so a second sign-in cannot be started from it during the
// first.
void RKEvernotePreferenceController::showProgresss(bool busy)
{
    mAuthorizeButton->setEnabled(!busy);
    mAutenticationProgressIndicator->setVisible(busy);
}

void RKEvernotePreferenceController::copyURLToClipBoard()
{
    if (!mActiveAccount)
        return;
    // The question is asked only when the box is being turned on, and only for Evernote; turning
    // it off is stored at once.
    if (shouldShowAlertForLinkSharing() && mCopyToClipBoard->isChecked()) {
        RKQuestion ask;
        ask.icon = RKQuestion::Icon::Question;
        ask.title = text("copyURLAlert");
        ask.buttons = {{text("copyURLAlertOk"), RKQuestion::Role::Accept},
                       {text("Cancel"), RKQuestion::Role::Reject}};
        ask.window = mAccountsView->window();
        // Button 0 is the accepting one; any other answer takes the tick back. setChecked does not
        // emit clicked, so this does not ask again, and the property below stores the final state.
        if (RKErrorPresenter::sharedPresenter()->askNow(ask).button != 0)
            mCopyToClipBoard->setChecked(false);
    }
    mActiveAccount->updateProperty(kCopyURLToClipBoard, mCopyToClipBoard->isChecked() ? 1 : 0);
}

// Stores the name at each keystroke, even an empty one, so the delegate can follow the typing.
// textDidEndEditing puts the default in place of an empty name: clearing the field stores "" at
// first and the default once editing finishes.
void RKEvernotePreferenceController::textDidChange()
{
    if (!mActiveAccount)
        return;
    mActiveAccount->setAccountName(mAccountNameField->text());
    if (mShareDelegate)
        mShareDelegate->refreshAccountName();
}

void RKEvernotePreferenceController::textDidEndEditing()
{
    if (!mActiveAccount)
        return;
    const QString name = mAccountNameField->text();
    if (name.isEmpty())
        mActiveAccount->setAccountName(defaulAccountName());
    else
        mActiveAccount->setAccountName(name);
    if (mShareDelegate)
        mShareDelegate->refreshAccountName();
}

void RKEvernotePreferenceController::didEndWithInfo(const QVariantMap &, RKAccount *)
{
    // The spinner and the button are updated even for a discarded response; just the delegate's
    // refresh depends on the flag.
    showProgresss(false);
    updateUIForAccountStatus();
    if (!discardResponse() && mShareDelegate)
        mShareDelegate->refreshAccountName();
}

void RKEvernotePreferenceController::didErrorOccured(const platform::Error &error, RKAccount *)
{
    showProgresss(false);
    // A discarded error leaves the account's validated state as it was, since the view has already
    // moved on from that sign-in.
    if (!discardResponse() && mActiveAccount) {
        mActiveAccount->setIsValidated(false);
        mActiveAccount->getAccountInfo().remove(QStringLiteral("password"));
        // Codes -1000 and -999 count as a cancel whatever their details; -1001 does so only when
        // its "error" entry is "access_denied". So -1001 with another entry is still shown as a
        // message, while a cancelled sign-in ends silently.
        const bool cancelled =
            error.code() == -1000 || error.code() == -999 ||
            (error.code() == -1001 &&
             error.userInfo().value(QStringLiteral("error")).toString() == QLatin1String("access_denied"));
        if (!cancelled) {
            QString message, title;
            RKErrorUtility::setErrorMessage(message, title, error, mSiteId, kLoginRequest);
            if (mShareDelegate)
                mShareDelegate->displayErrorMessage(message, title);
        }
    }
    updateUIForAccountStatus();
}
