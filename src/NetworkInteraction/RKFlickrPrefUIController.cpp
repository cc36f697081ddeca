/*
 * Builds and runs the settings view of a Flickr account: one page to authorize a new account,
 * another for the settings of a validated one. Authorizing and validating share one path: each
 * locks its controls, sets validateAccountRunning and calls probeThenSignIn, and
 * continueAuthentication then starts the account's sign-in with this view as delegate. The two
 * response methods read that flag to know which page's controls to release. A successful sign-in
 * only enables Done; finalizeAccountCreation marks the account validated, saves it and switches
 * pages. Edits go straight to the active account.
 */
#include "NetworkInteraction/RKFlickrPrefUIController.h"

#include "NetworkInteraction/RKAccount.h"
#include "NetworkInteraction/RKAccountsManager.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKErrorUtility.h"
#include "NetworkInteraction/RKFlickrAccount.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcFlickrView, "ravik.preferences.flickr")

namespace {

QString localizedKey(const char *key)
{
    return platform::localized(QString::fromLatin1(key));
}

QProgressBar *spinner(QWidget *parent)
{
    auto *made = new QProgressBar(parent);
    // A range of 0 to 0 makes QProgressBar show a busy animation instead of a percentage.
    made->setRange(0, 0);
    made->setMaximumWidth(80);
    made->hide();
    return made;
}

} // namespace

RKFlickrPrefUIController::RKFlickrPrefUIController(RKShareDelegate *shareDelegate, QObject *parent)
    : RKSignInPrefUIController(shareDelegate, parent)
{
    // Created without a parent, so the destructor deletes it; the pages and their controls are its
    // descendants and go with it.
    mPages = new QStackedWidget;
    mPages->setObjectName(QStringLiteral("FlickrSettings"));
    mPages->resize(kViewWidth, kViewHeight);

    // The creation page, its controls where the person (and the tests) find them.
    mAccountCreationView = new QWidget(mPages);
    addFieldLabel(mAccountCreationView, QStringLiteral("YOUTUBE_PREF_ACCOUNT_NAME"), kNameTyped.y(), 132);
    mAccountNameButton = new QButtonGroup(mAccountCreationView);
    auto *typed = new QRadioButton(localizedKey("FLICKR_PREF_NAME_TYPED"), mAccountCreationView);
    typed->setGeometry(kNameTyped);
    mDefaultAccountNameField = addTextField(mAccountCreationView, "AccountName", kNameField);
    auto *userName = new QRadioButton(localizedKey("FLICKR_PREF_NAME_USER"), mAccountCreationView);
    userName->setGeometry(kNameUser);
    // The ids carry meaning: 0 is the typed name, 1 the Flickr user name. Other methods test them
    // through checkedId and button.
    mAccountNameButton->addButton(typed, 0);
    mAccountNameButton->addButton(userName, 1);
    mAuthorizeButton = new QPushButton(localizedKey("FLICKR_PREF_AUTHORIZE"), mAccountCreationView);
    mAuthorizeButton->setObjectName(QStringLiteral("Authorize"));
    mAuthorizeButton->setGeometry(kAuthorizeButton);
    mAutenticationProgressIndicator = spinner(mAccountCreationView);
    // The spinner covers 10 to 90 pixels past the button and the tick starts at 100, so they never
    // overlap. Both are centred 14 pixels below the button's top: 6 plus half of 16, and half of
    // 28.
    mAutenticationProgressIndicator->setGeometry(kAuthorizeButton.right() + 10, kAuthorizeButton.y() + 6, 80,
                                                 16);
    mRightTickMark = new QLabel(QStringLiteral("✓"), mAccountCreationView);
    mRightTickMark->setGeometry(kAuthorizeButton.right() + 100, kAuthorizeButton.y(), 20, 28);
    mDoneButton = new QPushButton(localizedKey("FLICKR_PREF_DONE"), mAccountCreationView);
    mDoneButton->setObjectName(QStringLiteral("Done"));
    mDoneButton->setGeometry(kDoneButton);
    mPages->addWidget(mAccountCreationView);

    // The information page.
    mAccountInfoView = new QWidget(mPages);
    auto *info = new QFormLayout(mAccountInfoView);
    mUserPhoto = new QLabel(mAccountInfoView);
    mUserPhoto->setFixedSize(48, 48);
    mUserNameField = new QLabel(mAccountInfoView);
    mValidateButton = new QPushButton(localizedKey("FTP_PREF_VALIDATE"), mAccountInfoView);
    mValidateButton->setObjectName(QStringLiteral("Validate"));
    mValidateProgressIndicator = spinner(mAccountInfoView);
    auto *user = new QHBoxLayout;
    user->addWidget(mUserPhoto);
    user->addWidget(mUserNameField, 1);
    user->addWidget(mValidateProgressIndicator);
    user->addWidget(mValidateButton);
    info->addRow(user);
    mDefaultImageFormat = new QComboBox(mAccountInfoView);
    const char *const formats[] = {"PNG", "JPG", "TIFF", "PDF", "GIF", "BMP"};
    // The position in the list is the value saved with the account: PNG is 0, JPG 1, TIFF 2.
    // Reordering the formats or inserting one in the middle would change what saved accounts mean,
    // so new ones belong at the end.
    for (int tag = 0; tag < int(std::size(formats)); ++tag)
        mDefaultImageFormat->addItem(QString::fromLatin1(formats[tag]), tag);
    info->addRow(localizedKey("FTP_PREF_IMAGE_FORMAT"), mDefaultImageFormat);
    mAccountPrivacySettingsButton = new QButtonGroup(mAccountInfoView);
    auto *privacy = new QVBoxLayout;
    const char *const privacyTitles[] = {"FLICKR_PRIVACY_PRIVATE", "FLICKR_PRIVACY_PUBLIC"};
    // These ids are saved as the account's privacy, 0 for private and 1 for public, so their order
    // must stay too.
    for (int tag = 0; tag < int(std::size(privacyTitles)); ++tag) {
        auto *choice = new QRadioButton(localizedKey(privacyTitles[tag]), mAccountInfoView);
        mAccountPrivacySettingsButton->addButton(choice, tag);
        privacy->addWidget(choice);
    }
    mVisibleToFamily = new QCheckBox(localizedKey("FLICKR_PRIVACY_FAMILY"), mAccountInfoView);
    mVisibleToFriends = new QCheckBox(localizedKey("FLICKR_PRIVACY_FRIENDS"), mAccountInfoView);
    privacy->addWidget(mVisibleToFamily);
    privacy->addWidget(mVisibleToFriends);
    info->addRow(localizedKey("PUBLISH_SHEET_PRIVACY"), privacy);
    mCopyToClipBoard = new QCheckBox(localizedKey("Copy URL to clipboard"), mAccountInfoView);
    info->addRow(mCopyToClipBoard);
    auto *openURL = new QCheckBox(localizedKey("AFTER_PUBLISHING_PHOTOS"), mAccountInfoView);
    info->addRow(openURL);
    // Unlike the other boxes, this one is handed to the base class and gets no connection here.
    setOpenURLCheckBox(openURL);
    mPages->addWidget(mAccountInfoView);

    connect(mAuthorizeButton, &QPushButton::clicked, this, [this] { authenticateAccount(); });
    connect(mValidateButton, &QPushButton::clicked, this, [this] { validateAccount(); });
    connect(mDoneButton, &QPushButton::clicked, this, [this] { finalizeAccountCreation(); });
    connect(mAccountNameButton, &QButtonGroup::idClicked, this,
            [this](int tag) { defaultAccountNameSelection(tag); });
    // The signals used for the settings come from the person's actions, not from setChecked,
    // setCurrentIndex or setText. Filling a page from an account therefore does not write back to
    // it.
    connect(mAccountPrivacySettingsButton, &QButtonGroup::idClicked, this, [this](int tag) {
        if (mActiveAccount)
            mActiveAccount->updateProperty(kAccountPrivacy, tag);
        updateAccountPrivacySettingsWithValue(tag);
    });
    const std::pair<QCheckBox *, QString> boxes[] = {{mVisibleToFamily, kVisibleToFamily},
                                                     {mVisibleToFriends, kVisibleToFriends},
                                                     {mCopyToClipBoard, kCopyURLToClipBoard}};
    // The lambda takes its own copy of the key, since the array is gone by the time a box is
    // clicked.
    for (const auto &[box, key] : boxes)
        connect(box, &QCheckBox::clicked, this, [this, key = key](bool on) {
            if (mActiveAccount)
                mActiveAccount->updateProperty(key, on ? 1 : 0);
        });
    // The item's data, not its text, is stored.
    connect(mDefaultImageFormat, &QComboBox::activated, this, [this] {
        if (mActiveAccount)
            mActiveAccount->updateProperty(kDefaultImageFormat, mDefaultImageFormat->currentData());
    });
    connect(mDefaultAccountNameField, &QLineEdit::textEdited, this,
            [this](const QString &name) { renameActiveAccount(name); });
    // The name follows each keystroke, so a field left empty would leave the account nameless; the
    // default name is put back once editing ends.
    connect(mDefaultAccountNameField, &QLineEdit::editingFinished, this, [this] {
        if (mActiveAccount && mDefaultAccountNameField->text().isEmpty())
            renameActiveAccount(defaultName());
    });
}

RKFlickrPrefUIController::~RKFlickrPrefUIController()
{
    // The account can outlive this view and holds its delegates as raw pointers, so the view has
    // to be taken out before it goes.
    if (auto *flickr = dynamic_cast<RKFlickrAccount *>(mActiveAccount.get()))
        flickr->forgetDelegate(this);
    delete mPages;
}

QWidget *RKFlickrPrefUIController::view() const
{
    return mPages;
}

QString RKFlickrPrefUIController::defaultName() const
{
    // The text depends on the language. A default name saved under another language no longer
    // equals it and is shown in the field as if typed.
    return localizedKey("My Flickr Account");
}

void RKFlickrPrefUIController::loadAccount(const std::shared_ptr<RKAccount> &account, QWidget *container)
{
    RKSitePrefCommonController::loadAccount(account, container);
    if (!mActiveAccount)
        return;
    // Both spinners are put away first, in case a sign-in was under way when the view was last
    // used. The page is filled before it is handed over to be shown.
    enableAuthenticationControls(true);
    enableRevalidationControls(true);
    reloadAccountData();
    if (mShareDelegate)
        mShareDelegate->loadView(mPages);
}

// The validated flag alone picks the page, which is why finalizeAccountCreation sets it before
// calling this.
void RKFlickrPrefUIController::reloadAccountData()
{
    if (!mActiveAccount)
        return;
    if (mActiveAccount->isValidated()) {
        initializeAccountInfoView();
        mPages->setCurrentWidget(mAccountInfoView);
    } else {
        initializeAccountCreationView();
        mPages->setCurrentWidget(mAccountCreationView);
    }
}

void RKFlickrPrefUIController::initializeAccountCreationView()
{
    const QString name = mActiveAccount->accountName();
    // The default name appears as a placeholder, not as text. For a new account with an empty
    // name, the field stays empty, the placeholder shows the default and the account is given that
    // name.
    mDefaultAccountNameField->setText(name == defaultName() ? QString() : name);
    mDefaultAccountNameField->setPlaceholderText(defaultName());
    if (name.isEmpty())
        mActiveAccount->setAccountName(defaultName());
    mAccountNameButton->button(0)->setChecked(true);
    for (QAbstractButton *choice : mAccountNameButton->buttons())
        choice->setEnabled(true);
    mAuthorizeButton->setEnabled(true);
    // Done waits for a successful sign-in.
    mDoneButton->setEnabled(false);
    mRightTickMark->hide();
    mDefaultAccountNameField->setEnabled(true);
    refreshUI();
}

void RKFlickrPrefUIController::initializeAccountInfoView()
{
    // A reference, not a copy: the values read below have to include the defaults that
    // updateProperty has just set.
    QVariantMap &info = mActiveAccount->getAccountInfo();
    if (mActiveAccount->accountName().isEmpty())
        mActiveAccount->setAccountName(defaultName());
    // The picture keeps its proportions, so one of 200 by 100 becomes 48 by 24. A missing file
    // gives a null pixmap and an empty label.
    mUserPhoto->setPixmap(
        QPixmap(info.value(kUserPhotoDownloadPath).toString()).scaled(48, 48, Qt::KeepAspectRatio));
    mUserNameField->setText(info.value(kFlickrUserName).toString());
    // Without a stored choice the format is 0, PNG.
    if (!info.contains(kDefaultImageFormat))
        mActiveAccount->updateProperty(kDefaultImageFormat, 0);
    // A stored value that matches no entry gives index -1, which leaves the box with nothing
    // selected.
    mDefaultImageFormat->setCurrentIndex(
        mDefaultImageFormat->findData(info.value(kDefaultImageFormat).toInt()));
    mVisibleToFamily->setChecked(info.value(kVisibleToFamily).toInt() == 1);
    mVisibleToFriends->setChecked(info.value(kVisibleToFriends).toInt() == 1);
    // An account with no privacy stored starts as public, which also greys out the family and
    // friends boxes.
    if (!info.contains(kAccountPrivacy))
        mActiveAccount->updateProperty(kAccountPrivacy, 1);
    const int privacy = info.value(kAccountPrivacy).toInt();
    // button returns null for an id outside the group, so an unknown stored value checks nothing.
    if (QAbstractButton *chosen = mAccountPrivacySettingsButton->button(privacy))
        chosen->setChecked(true);
    updateAccountPrivacySettingsWithValue(privacy);
    if (!info.contains(kCopyURLToClipBoard))
        mActiveAccount->updateProperty(kCopyURLToClipBoard, 1);
    mCopyToClipBoard->setChecked(info.value(kCopyURLToClipBoard).toInt() == 1);
    refreshUI();
}

void RKFlickrPrefUIController::updateAccountPrivacySettingsWithValue(int value)
{
    // Family and friends only narrow a photo that is not public.
    mVisibleToFamily->setEnabled(value == 0);
    mVisibleToFriends->setEnabled(value == 0);
}

void RKFlickrPrefUIController::defaultAccountNameSelection(int tag)
{
    // With the Flickr user name chosen there is nothing to type; the name arrives with the
    // sign-in, in recieveSuccessResponseWithInfo.
    mDefaultAccountNameField->setEnabled(tag == 0);
    if (mShareDelegate)
        mShareDelegate->refreshAccountName();
}

// Only the spinner is switched here. The buttons and the name field are set by the callers,
// because success and failure leave them in different states.
void RKFlickrPrefUIController::enableAuthenticationControls(bool enable)
{
    mAutenticationProgressIndicator->setVisible(!enable);
}

void RKFlickrPrefUIController::enableRevalidationControls(bool enable)
{
    mValidateProgressIndicator->setVisible(!enable);
    mValidateButton->setEnabled(enable);
}

void RKFlickrPrefUIController::authenticateAccount()
{
    if (mShareDelegate)
        mShareDelegate->refreshAccountName();
    // The button, the name choice and the field are locked together, so the choice read when the
    // answer comes is the one made before authorizing.
    mAuthorizeButton->setEnabled(false);
    for (QAbstractButton *choice : mAccountNameButton->buttons())
        choice->setEnabled(false);
    mDefaultAccountNameField->setEnabled(false);
    // Set before the probe starts, so that even an immediate answer is taken as one for the
    // creation page.
    validateAccountRunning = false;
    enableAuthenticationControls(false);
    probeThenSignIn(kFlickrSiteId);
}

void RKFlickrPrefUIController::validateAccount()
{
    if (mShareDelegate)
        mShareDelegate->refreshAccountName();
    enableRevalidationControls(false);
    // Tells the response methods that the information page is waiting, and keeps a repeated
    // sign-in from renaming the account.
    validateAccountRunning = true;
    probeThenSignIn(kFlickrSiteId);
}

// The account may answer during this very call, when no site can serve the request, so the
// controls must already be in their waiting state.
void RKFlickrPrefUIController::continueAuthentication()
{
    if (mActiveAccount)
        mActiveAccount->authenticateWithDelegate(this);
}

void RKFlickrPrefUIController::recieveSuccessResponseWithInfo(const QVariantMap &)
{
    // The controls are released before the discard check, so that an unwanted answer still stops
    // the spinner.
    if (validateAccountRunning) {
        enableRevalidationControls(true);
    } else {
        enableAuthenticationControls(true);
        mAuthorizeButton->setEnabled(false);
        mDoneButton->setEnabled(true);
        mRightTickMark->show();
    }
    if (discardResponse()) {
        // The flag covers one answer; clearing it lets the next one through.
        setDiscardResponse(false);
        return;
    }
    // The account's signedIn stores the user name and picture before it tells its delegate, so
    // both can be read from the account here.
    QVariantMap &info = mActiveAccount->getAccountInfo();
    // The account is renamed only on a first authorization with the second choice checked. If the
    // service gave no user name, the present name stays.
    if (mAccountNameButton->checkedId() == 1 && !validateAccountRunning &&
        !info.value(kFlickrUserName).toString().isEmpty())
        mActiveAccount->setAccountName(info.value(kFlickrUserName).toString());
    mUserPhoto->setPixmap(
        QPixmap(info.value(kUserPhotoDownloadPath).toString()).scaled(48, 48, Qt::KeepAspectRatio));
    mUserNameField->setText(info.value(kFlickrUserName).toString());
    // Cleared only now, because the renaming test above still needs it.
    validateAccountRunning = false;
    if (mShareDelegate)
        mShareDelegate->refreshAccountName();
}

void RKFlickrPrefUIController::recieveFailureResponseWithInfo(const platform::Error &error)
{
    // A failed revalidation only releases the button; the account stays validated and its page
    // stays open.
    if (validateAccountRunning) {
        enableRevalidationControls(true);
        validateAccountRunning = false;
    } else {
        enableAuthenticationControls(true);
        for (QAbstractButton *choice : mAccountNameButton->buttons())
            choice->setEnabled(true);
        mAuthorizeButton->setEnabled(true);
        // Goes through the choice instead of simply enabling the field, which must stay disabled
        // while the Flickr user name is chosen.
        defaultAccountNameSelection(mAccountNameButton->checkedId());
        mDoneButton->setEnabled(false);
        mRightTickMark->hide();
    }
    if (discardResponse()) {
        setDiscardResponse(false);
        return;
    }
    QString message, title;
    // message and title are passed in empty to be filled from the error, the site and the kind of
    // request.
    RKErrorUtility::setErrorMessage(message, title, error, kFlickrSiteId, kLoginRequest);
    if (mShareDelegate)
        mShareDelegate->displayErrorMessage(message, title);
}

void RKFlickrPrefUIController::finalizeAccountCreation()
{
    if (!mActiveAccount)
        return;
    // The flag is set before saving so that it is part of what is saved, and before the reload,
    // which picks the page by it.
    mActiveAccount->setIsValidated(true);
    RKAccountsManager::sharedAccountsManager()->saveAccounts();
    qCInfo(lcFlickrView).noquote() << "account" << mActiveAccount->getAccountId() << "is ready to publish";
    reloadAccountData();
}

void RKFlickrPrefUIController::unloadAccount()
{
    // Set before anything is stopped, so that an answer arriving during the steps below is already
    // unwanted.
    setDiscardResponse(true);
    dropProbe();
    // Only an account still being created has its sign-in cancelled; for a validated one it runs
    // on and can still refresh the token.
    if (mActiveAccount && !mActiveAccount->isValidated())
        mActiveAccount->cancelAuthenticationRequest();
}
