/*
 * Builds the YouTube settings view in code and ties its controls to the active account's
 * properties. Signing in runs from the button through authenticateAccount and signIn to the proxy
 * probe, then through continueAuthentication to the account, whose answer ends in one of the two
 * receive methods. Leaving the account sets the discard flag, so that a late answer restores the
 * controls without touching the account. The defaults are written into the account before the
 * controls read it.
 */
#include "NetworkInteraction/RKYouTubePrefUIController.h"

#include "NetworkInteraction/RKAccount.h"
#include "NetworkInteraction/RKAccountsManager.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKErrorUtility.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

Q_LOGGING_CATEGORY(lcYouTubeSettings, "ravik.accounts.youtube.settings")

RKYouTubePrefUIController::RKYouTubePrefUIController(RKShareDelegate *shareDelegate, QObject *parent)
    : RKSignInPrefUIController(shareDelegate, parent)
{
    // Created without a parent and handed to the pane later. The QPointer turns null if someone
    // else deletes the view first, which makes the delete in the destructor harmless.
    mAccountInfoView = new QWidget;
    mAccountInfoView->setObjectName(QStringLiteral("YouTubeSettings"));
    mAccountInfoView->resize(kViewWidth, kViewHeight);
    addFieldLabel(mAccountInfoView, QStringLiteral("YOUTUBE_PREF_ACCOUNT_NAME"), kAccountNameField.y(), 132);
    mAccountNameField = addTextField(mAccountInfoView, "AccountName", kAccountNameField);
    mAuthorizeButton = new QPushButton(mAccountInfoView);
    mAuthorizeButton->setObjectName(QStringLiteral("Authorize"));
    mAuthorizeButton->setGeometry(kAuthorizeButton);
    mStatusLabel = new QLabel(mAccountInfoView);
    mStatusLabel->setObjectName(QStringLiteral("SignInStatus"));
    mStatusLabel->setGeometry(kStatusLabel);
    mAutenticationProgressIndicator = new QProgressBar(mAccountInfoView);
    // An empty range makes the bar a busy indicator with no percentage.
    mAutenticationProgressIndicator->setRange(0, 0);
    // It takes the status label's place: 16 high from y 56, it is centred on the label, which
    // spans 50 to 78.
    mAutenticationProgressIndicator->setGeometry(kStatusLabel.x(), kStatusLabel.y() + 6, 100, 16);
    mAutenticationProgressIndicator->hide();

    // Labels are 26 high and radio buttons 22, so starting 2 higher lines up their middles: 98 +
    // 13 and 100 + 11 are both 111.
    addFieldLabel(mAccountInfoView, QStringLiteral("YOUTUBE_PREF_PRIVACY"), kPrivacyPublic.y() - 2, 132);
    mAccountPrivacySettingsButton = new QButtonGroup(mAccountInfoView);
    // The order matters: the index becomes the button's id and is stored as the account's privacy,
    // so 0 is public, 1 private and 2 unlisted. Reordering would change the meaning of stored
    // accounts.
    const std::pair<const char *, QRect> privacy[] = {
        {"YOUTUBE_PRIVACY_PUBLIC", kPrivacyPublic},
        {"YOUTUBE_PRIVACY_PRIVATE", kPrivacyPrivate},
        {"YOUTUBE_PRIVACY_UNLISTED", kPrivacyUnlisted},
    };
    for (int tag = 0; tag < int(std::size(privacy)); ++tag) {
        auto *choice =
            new QRadioButton(platform::localized(QString::fromLatin1(privacy[tag].first)), mAccountInfoView);
        choice->setGeometry(privacy[tag].second);
        mAccountPrivacySettingsButton->addButton(choice, tag);
    }
    mCopyToClipBoard =
        new QCheckBox(platform::localized(QStringLiteral("Copy URL to clipboard")), mAccountInfoView);
    mCopyToClipBoard->setObjectName(QStringLiteral("CopyURL"));
    mCopyToClipBoard->setGeometry(kCopyToClipBoard);
    auto *openURL =
        new QCheckBox(platform::localized(QStringLiteral("AFTER_PUBLISHING_VIDEOS")), mAccountInfoView);
    openURL->setObjectName(QStringLiteral("OpenURL"));
    // Within this class the name means the rectangle, which hides the property key of the same
    // name used by the base.
    openURL->setGeometry(kOpenURLAfterPublishing);
    setOpenURLCheckBox(openURL);

    connect(mAuthorizeButton, &QPushButton::clicked, this, [this] { authenticateAccount(); });
    // idClicked follows clicks and not setChecked, so showing an account's stored choice does not
    // write it back.
    connect(mAccountPrivacySettingsButton, &QButtonGroup::idClicked, this, [this](int tag) {
        if (mActiveAccount)
            mActiveAccount->updateProperty(kAccountPrivacy, tag);
    });
    connect(mCopyToClipBoard, &QCheckBox::clicked, this, [this](bool on) {
        if (mActiveAccount)
            mActiveAccount->updateProperty(kCopyURLToClipBoard, on ? 1 : 0);
    });
    // textEdited fires for typing and not for setText, so loading an account does not rename it.
    // While typing, the name may be empty for a moment; editingFinished then puts the default in
    // its place.
    connect(mAccountNameField, &QLineEdit::textEdited, this, [this](const QString &name) {
        renameActiveAccount(name);
        updateUIForAccountStatus();
    });
    connect(mAccountNameField, &QLineEdit::editingFinished, this, [this] {
        if (!mActiveAccount)
            return;
        const QString name = mAccountNameField->text();
        mActiveAccount->setAccountName(name.isEmpty() ? defaultName() : name);
        if (mShareDelegate)
            mShareDelegate->refreshAccountName();
    });
    // Filtered by this view as the sender, so renames made while another view is shown are
    // ignored.
    platform::NotificationCenter::defaultCenter().addObserver(
        kAccountNameChangedNotification, this,
        [this](const platform::Notification &) {
            if (!mActiveAccount)
                return;
            if (mActiveAccount->accountName().isEmpty())
                mActiveAccount->setAccountName(defaultName());
            const QString name = mActiveAccount->accountName();
            // The default name is shown as an empty field, which lets the placeholder appear in
            // its place.
            mAccountNameField->setText(name == defaultName() ? QString() : name);
        },
        this);
}

RKYouTubePrefUIController::~RKYouTubePrefUIController()
{
    // The observer's lambda uses the name field, so it is removed before the view that owns the
    // field is deleted.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    delete mAccountInfoView;
}

QString RKYouTubePrefUIController::defaultName() const
{
    return platform::localized(QStringLiteral("My YouTube Account"));
}

void RKYouTubePrefUIController::loadAccount(const std::shared_ptr<RKAccount> &account, QWidget *container)
{
    RKSitePrefCommonController::loadAccount(account, container);
    if (!mActiveAccount)
        return;
    initializeAccountInfoView();
    if (mShareDelegate)
        mShareDelegate->loadView(mAccountInfoView);
}

void RKYouTubePrefUIController::reloadAccountData()
{
    if (mActiveAccount)
        initializeAccountInfoView();
}

void RKYouTubePrefUIController::initializeAccountInfoView()
{
    const QString name = mActiveAccount->accountName();
    mAccountNameField->setPlaceholderText(defaultName());
    if (name.isEmpty() || name == defaultName()) {
        mAccountNameField->clear();
        // The account itself keeps the default name, so its stored name is not left empty although
        // the field is.
        mActiveAccount->setAccountName(defaultName());
    } else {
        mAccountNameField->setText(name);
    }
    const QVariantMap &info = mActiveAccount->getAccountInfo();
    // Defaults to private. A missing value would otherwise read as 0, which is the id of the
    // public button.
    if (!info.contains(kAccountPrivacy))
        mActiveAccount->updateProperty(kAccountPrivacy, 1);
    if (!info.contains(kCopyURLToClipBoard))
        mActiveAccount->updateProperty(kCopyURLToClipBoard, 1);
    // Has to follow the defaults above, because it reads the properties just written.
    refreshUI();
    updateUIForAccountStatus();
}

void RKYouTubePrefUIController::refreshUI()
{
    RKSitePrefCommonController::refreshUI();
    if (!mActiveAccount)
        return;
    // button() returns null for an id outside 0 to 2, in which case the current selection stays as
    // it is.
    if (QAbstractButton *chosen =
            mAccountPrivacySettingsButton->button(mActiveAccount->getPropertyforkey(kAccountPrivacy).toInt()))
        chosen->setChecked(true);
    mCopyToClipBoard->setChecked(mActiveAccount->getPropertyforkey(kCopyURLToClipBoard).toInt() == 1);
}

void RKYouTubePrefUIController::updateUIForAccountStatus()
{
    const bool validated = mActiveAccount && mActiveAccount->isValidated();
    // Enables the button whatever the state, so signIn has to disable it after this method has
    // run.
    mAuthorizeButton->setEnabled(true);
    mAuthorizeButton->setText(
        platform::localized(validated ? QStringLiteral("YOUTUBE AUTHENTICATION SIGNOUT STRING")
                                      : QStringLiteral("YOUTUBE AUTHENTICATION SIGNIN STRING")));
    mStatusLabel->setText(platform::localized(validated ? QStringLiteral("YOUTUBE_PREF_SIGNED_IN")
                                                        : QStringLiteral("YOUTUBE_PREF_SIGNED_OUT")));
}

void RKYouTubePrefUIController::enableAuthenticationControls(bool enable)
{
    // The indicator and the status label overlap, so exactly one of them is set visible.
    mAutenticationProgressIndicator->setVisible(!enable);
    mStatusLabel->setVisible(enable);
}

void RKYouTubePrefUIController::signIn()
{
    // Relies on the check in authenticateAccount: a direct caller must make sure that an account
    // is active.
    qCInfo(lcYouTubeSettings) << "signing in account" << mActiveAccount->getAccountId();
    // An earlier unloadAccount may have left the flag set, which would drop the answer to this
    // sign-in.
    setDiscardResponse(false);
    mAuthorizeButton->setEnabled(false);
    enableAuthenticationControls(false);
    probeThenSignIn(kYouTubeSiteId);
}

void RKYouTubePrefUIController::continueAuthentication()
{
    // The probe answers later, and by then there may be no active account.
    if (!mActiveAccount)
        return;
    // The account counts as signed out until its answer arrives.
    mActiveAccount->setIsValidated(false);
    setDiscardResponse(false);
    mActiveAccount->authenticateWithDelegate(this);
    enableAuthenticationControls(false);
}

void RKYouTubePrefUIController::signOut()
{
    qCInfo(lcYouTubeSettings) << "signing out account" << mActiveAccount->getAccountId();
    mActiveAccount->deleteSecureData();
    mActiveAccount->setIsValidated(false);
    // Saved at once so that the signed-out state is kept. The button is not updated here;
    // authenticateAccount does that after this returns.
    RKAccountsManager::sharedAccountsManager()->saveAccounts();
}

void RKYouTubePrefUIController::recieveSuccessResponseWithInfo(const QVariantMap &)
{
    // The controls are restored even for a discarded answer; the flag guards the account's state
    // and the saving.
    enableAuthenticationControls(true);
    mAuthorizeButton->setEnabled(true);
    if (!discardResponse()) {
        mActiveAccount->setIsValidated(true);
        RKAccountsManager::sharedAccountsManager()->saveAccounts();
        qCInfo(lcYouTubeSettings) << "account" << mActiveAccount->getAccountId() << "signed in";
    }
    updateUIForAccountStatus();
}

void RKYouTubePrefUIController::recieveFailureResponseWithInfo(const platform::Error &error)
{
    enableAuthenticationControls(true);
    mAuthorizeButton->setEnabled(true);
    if (!discardResponse()) {
        mActiveAccount->setIsValidated(false);
        qCInfo(lcYouTubeSettings) << "account" << mActiveAccount->getAccountId()
                                  << "not signed in:" << error.domain() << error.code();
        // The person's own cancel or refusal is not told back to them.
        const bool silent =
            error.code() == -1000 || error.code() == -999 ||
            (error.code() == -1001 &&
             error.userInfo().value(QStringLiteral("error")).toString() == QLatin1String("access_denied"));
        if (!silent && mShareDelegate) {
            QString message, title;
            RKErrorUtility::setErrorMessage(message, title, error, kYouTubeSiteId, kLoginRequest);
            mShareDelegate->displayErrorMessage(message, title);
        }
    }
    // Runs last so that the button and label show the validation state set above, or the unchanged
    // one if the answer was discarded.
    updateUIForAccountStatus();
}

void RKYouTubePrefUIController::unloadAccount()
{
    // Set before anything is cancelled, so an answer delivered during the cancelling is already
    // ignored.
    setDiscardResponse(true);
    dropProbe();
    if (mActiveAccount)
        mActiveAccount->cancelAuthenticationRequest();
    // Brings the status label back in place of the busy indicator. The button is enabled again
    // when the next account is loaded, through updateUIForAccountStatus.
    enableAuthenticationControls(true);
}
