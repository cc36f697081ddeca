/*
 * Runs the settings pane of an FTP or SFTP account: sign-in fields, destination folders, export
 * format and web address. loadAccount fills the widgets from mActiveAccount; readValuesFromFields
 * writes the credentials back, and the other settings have handlers of their own. Validation goes
 * from authhenticate through continueAuthentication to the account, and the result returns through
 * didEndWithInfo or didErrorOccured, which drop answers that do not concern the account on show.
 * The controls that depend on a working sign-in are unlocked once the account is validated.
 */
#include "NetworkInteraction/RKFTPPrefUIController.h"

#include "NetworkInteraction/RKAccount.h"
#include "NetworkInteraction/RKErrorUtility.h"
#include "NetworkInteraction/RKFTPBrowserController.h"
#include "NetworkInteraction/RKFileTransferAccount.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/RKErrorPresenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

Q_LOGGING_CATEGORY(lcTransferSettings, "ravik.accounts.settings")

namespace {

QString text(const char *key)
{
    return platform::localized(QString::fromLatin1(key));
}

// The export formats by their tags.
const char *const kFormatTitles[] = {"PNG", "JPG", "TIFF", "PDF", "GIF", "BMP"};

} // namespace

// Builds the pane once with fixed frames; the account comes later through loadAccount, so handlers
// test mActiveAccount before writing to it.
RKFTPPrefUIController::RKFTPPrefUIController(RKShareDelegate *shareDelegate, QObject *parent)
    : RKSitePrefCommonController(shareDelegate, parent)
{
    mFTPView = new QWidget;
    mFTPView->setObjectName(QStringLiteral("FTPView"));
    mFTPView->setFixedSize(kViewWidth, kViewHeight);
    const auto label = [this](const char *key, int y) {
        addFieldLabel(mFTPView, QString::fromLatin1(key), y, 132);
    };
    const auto field = [this](const char *name, QRect frame) { return addTextField(mFTPView, name, frame); };
    label("FTP_PREF_ACCOUNT_NAME", kAccountNameField.y());
    mAccountNameField = field("AccountName", kAccountNameField);
    label("FTP_PREF_SERVER", kServerURLField.y());
    mServerURLField = field("ServerURL", kServerURLField);
    label("FTP_PREF_PORT", kPortNumberField.y());
    mPortNumberField = field("Port", kPortNumberField);
    label("FTP_PREF_USER_NAME", kUserNameField.y());
    mUserNameField = field("UserName", kUserNameField);
    label("FTP_PREF_PASSWORD", kPasswordField.y());
    mPasswordField = field("Password", kPasswordField);
    mPasswordField->setEchoMode(QLineEdit::Password);
    mAuthenticateButton = new QPushButton(text("FTP_PREF_VALIDATE"), mFTPView);
    mAuthenticateButton->setObjectName(QStringLiteral("Validate"));
    mAuthenticateButton->setGeometry(kAuthenticateButton);
    mAuthenticateProgressIndicator = new QProgressBar(mFTPView);
    mAuthenticateProgressIndicator->setRange(0, 0);
    mAuthenticateProgressIndicator->setGeometry(kAuthenticateButton.right() + 10, kAuthenticateButton.y() + 6,
                                                100, 16);
    mAuthenticateProgressIndicator->hide();
    mAuthenticatedImageView = new QLabel(text("FTP_PREF_VALIDATED"), mFTPView);
    mAuthenticatedImageView->setObjectName(QStringLiteral("Validated"));
    mAuthenticatedImageView->setGeometry(kAuthenticateButton.right() + 120, kAuthenticateButton.y(), 180, 28);
    mAuthenticatedImageView->hide();

    label("FTP_PREF_DESTINATIONS", kPathTable.y());
    mPathTableView = new QTableWidget(0, 3, mFTPView);
    mPathTableView->setObjectName(QStringLiteral("PathTable"));
    mPathTableView->setGeometry(kPathTable);
    mPathTableView->setHorizontalHeaderLabels(
        {text("FTP_PREF_NAME_COLUMN"), text("FTP_PREF_PATH_COLUMN"), {}});
    mPathTableView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    mPathTableView->setColumnWidth(0, 110);
    mPathTableView->setColumnWidth(2, 28);
    mPathTableView->verticalHeader()->hide();
    mPathTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mPathTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    mPathTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    mPathTextField = field("PathField", kPathTextField);
    mAddPathButton = new QPushButton(text("FTP_PREF_ADD_PATH"), mFTPView);
    mAddPathButton->setObjectName(QStringLiteral("AddPath"));
    mAddPathButton->setGeometry(kAddPathButton);
    mShowBrowserButton = new QPushButton(text("FTP_PREF_BROWSE"), mFTPView);
    mShowBrowserButton->setObjectName(QStringLiteral("Browse"));
    mShowBrowserButton->setGeometry(kShowBrowserButton);
    label("FTP_PREF_IMAGE_FORMAT", kImageFormatPopup.y());
    mImageFormatPopup = new QComboBox(mFTPView);
    mImageFormatPopup->setObjectName(QStringLiteral("ImageFormat"));
    mImageFormatPopup->setGeometry(kImageFormatPopup);
    // The tag is the position in kFormatTitles and is the value stored in the account, so JPG is
    // saved as 1. Reordering the array or inserting into it would change the format of accounts
    // already saved.
    for (int tag = 0; tag < int(std::size(kFormatTitles)); ++tag)
        mImageFormatPopup->addItem(QString::fromLatin1(kFormatTitles[tag]), tag);
    mCopyToClipboardStateButton = new QCheckBox(text("Copy URL to clipboard"), mFTPView);
    mCopyToClipboardStateButton->setObjectName(QStringLiteral("CopyURL"));
    mCopyToClipboardStateButton->setGeometry(kCopyToClipboardStateButton);
    mAppendPathsStateButton = new QCheckBox(text("FTP_PREF_APPEND_PATHS"), mFTPView);
    mAppendPathsStateButton->setObjectName(QStringLiteral("AppendPaths"));
    mAppendPathsStateButton->setGeometry(kAppendPathsStateButton);
    label("FTP_PREF_WEB_ADDRESS", kWebAddressField.y());
    mWebAddressField = field("WebAddress", kWebAddressField);
    mWebAddressField->setPlaceholderText(QStringLiteral("http://"));
    mExampleURLField = new QLabel(mFTPView);
    mExampleURLField->setObjectName(QStringLiteral("ExampleURL"));
    mExampleURLField->setGeometry(kExampleURLField);
    auto *openURL = new QCheckBox(text("FTP_PREF_OPEN_URL"), mFTPView);
    openURL->setObjectName(QStringLiteral("OpenURL"));
    openURL->setGeometry(kOpenURLAfterPublishingButton);
    setOpenURLCheckBox(openURL);

    connect(mAuthenticateButton, &QPushButton::clicked, this, [this] { authhenticate(); });
    connect(mShowBrowserButton, &QPushButton::clicked, this, [this] { displayFTPBrowser(); });
    connect(mAddPathButton, &QPushButton::clicked, this, [this] { addPath(); });
    connect(mPathTextField, &QLineEdit::returnPressed, this, [this] { addPath(); });
    // activated fires for a person's choice, not for setCurrentIndex, so filling the pane from an
    // account does not write the format back.
    connect(mImageFormatPopup, &QComboBox::activated, this, [this] {
        if (mActiveAccount)
            mActiveAccount->updateProperty(kDefaultImageFormat, mImageFormatPopup->currentData());
        updateWebURLExampleWithAppendPathsState(mAppendPathsStateButton->isChecked() ? 1 : 0);
    });
    // clicked, unlike toggled, stays silent when setChecked is called, so loadAccount can set the
    // box without storing anything. The state is stored as 1 or 0, and loadAccount compares it
    // with 1.
    connect(mCopyToClipboardStateButton, &QCheckBox::clicked, this, [this](bool on) {
        if (mActiveAccount)
            mActiveAccount->updateProperty(kCopyURLToClipBoard, on ? 1 : 0);
    });
    connect(mAppendPathsStateButton, &QCheckBox::clicked, this, [this](bool on) {
        if (mActiveAccount)
            mActiveAccount->updateProperty(kAppendPathsToBaseURL, on ? 1 : 0);
        updateWebURLExampleWithAppendPathsState(on ? 1 : 0);
    });
    // The example address uses the selected destination, so it has to follow the selection.
    connect(mPathTableView, &QTableWidget::itemSelectionChanged, this, [this] {
        updateWebURLExampleWithAppendPathsState(mAppendPathsStateButton->isChecked() ? 1 : 0);
    });
    // Typing passes the name on at once; the fallback for an empty field waits until editing is
    // finished, so the person can clear the field and type anew.
    connect(mAccountNameField, &QLineEdit::textEdited, this,
            [this](const QString &name) { renameActiveAccount(name); });
    connect(mAccountNameField, &QLineEdit::editingFinished, this, [this] {
        if (!mActiveAccount)
            return;
        if (mAccountNameField->text().isEmpty()) {
            mActiveAccount->setAccountName(defaultName());
            mAccountNameField->setPlaceholderText(defaultName());
        } else {
            mActiveAccount->setAccountName(mAccountNameField->text());
        }
        qCInfo(lcTransferSettings) << "account" << mActiveAccount->getAccountId() << "named"
                                   << mActiveAccount->accountName();
        if (mShareDelegate)
            mShareDelegate->refreshAccountName();
    });
    // textChanged also fires for setText, so mFilling mutes these handlers while the fields are
    // being filled. Otherwise the button would be judged on a mix of old and new values.
    for (QLineEdit *credential : {mServerURLField, mPortNumberField, mUserNameField, mPasswordField})
        connect(credential, &QLineEdit::textChanged, this, [this] {
            if (!mFilling)
                updateValidateButton();
        });
    connect(mPathTextField, &QLineEdit::textChanged, this, [this](const QString &path) {
        mAddPathButton->setEnabled(mActiveAccount && mActiveAccount->isValidated() && !path.isEmpty());
    });
    connect(mWebAddressField, &QLineEdit::textChanged, this, [this] {
        updateWebURLExampleWithAppendPathsState(mAppendPathsStateButton->isChecked() ? 1 : 0);
    });
    connect(mWebAddressField, &QLineEdit::editingFinished, this, [this] { readWebAddress(); });

    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    // A location may be added to an account that is not on show, so the notice's object is
    // compared with the active account before the table is rebuilt.
    center.addObserver(
        kFTPLocationAdded, nullptr,
        [this](const platform::Notification &notification) {
            if (mActiveAccount && notification.object == static_cast<const void *>(mActiveAccount.get()))
                reloadPathTable();
        },
        this);
    center.addObserver(
        kAccountNameChangedNotification, this,
        [this](const platform::Notification &) {
            if (!mActiveAccount)
                return;
            // A rename that leaves the name empty is answered with the stock name, so the account
            // does not stay nameless.
            if (mActiveAccount->accountName().isEmpty()) {
                mActiveAccount->setAccountName(defaultName());
                mAccountNameField->setPlaceholderText(defaultName());
            }
            showAccountName();
        },
        this);
}

// The observers capture this and touch the widgets, so they are removed before the view is
// deleted.
RKFTPPrefUIController::~RKFTPPrefUIController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    delete mFTPView;
}

bool RKFTPPrefUIController::isFTP() const
{
    return mActiveAccount && mActiveAccount->siteId() == kFTPSiteId;
}

// Without an active account isFTP is false, so the SFTP name is the fallback.
QString RKFTPPrefUIController::defaultName() const
{
    return text(isFTP() ? "Default FTP Account Name" : "Default SFTP Account Name");
}

// The stock name appears as placeholder text in an empty field, so a person can type a name
// without deleting it first. It is compared with the current localized text; a stock name saved
// under another language shows as an ordinary name.
void RKFTPPrefUIController::showAccountName()
{
    const QString name = mActiveAccount ? mActiveAccount->accountName() : QString();
    mAccountNameField->setText(name == defaultName() ? QString() : name);
    mAccountNameField->setPlaceholderText(defaultName());
}

// Needs mActiveAccount, which both callers test first. The validate button is left to the caller,
// since mFilling holds back updateValidateButton during the fill.
void RKFTPPrefUIController::initializeAccountInfoView()
{
    mFilling = true;
    const QVariantMap &info = mActiveAccount->getAccountInfo();
    mUserNameField->setText(info.value(kUserName).toString());
    mPasswordField->setText(info.value(kPassword).toString());
    mServerURLField->setText(info.value(kProtocolURL).toString());
    const QString port = info.value(kProtocolPortNumber).toString();
    // An account without a stored port is shown the standard one of its protocol, 21 for FTP and
    // 22 for SFTP. It reaches the account when readValuesFromFields runs.
    mPortNumberField->setText(port.isEmpty() ? (isFTP() ? QStringLiteral("21") : QStringLiteral("22"))
                                             : port);
    // A missing format reads as 0, which is PNG. A tag the list does not hold gives -1 from
    // findData and falls back to the first item as well.
    const int format = mImageFormatPopup->findData(info.value(kDefaultImageFormat).toInt());
    mImageFormatPopup->setCurrentIndex(format < 0 ? 0 : format);
    mFilling = false;
    reloadPathTable();
}

void RKFTPPrefUIController::showValidated(bool validated)
{
    mAuthenticatedImageView->setVisible(validated);
}

// The base class runs first because the rest works on mActiveAccount. The view goes to the share
// delegate last, once its widgets are filled and locked or unlocked.
void RKFTPPrefUIController::loadAccount(const std::shared_ptr<RKAccount> &account, QWidget *container)
{
    RKSitePrefCommonController::loadAccount(account, container);
    if (!mActiveAccount)
        return;
    // unloadAccount made the pane ignore answers; without this, the result of a sign-in for the
    // account now on show would be dropped.
    setDiscardResponse(false);
    initializeAccountInfoView();
    const QVariantMap &info = mActiveAccount->getAccountInfo();
    // The field handlers were muted during the fill, so the button is set here from the stored
    // values.
    mAuthenticateButton->setEnabled(!info.value(kUserName).toString().isEmpty() &&
                                    !info.value(kPassword).toString().isEmpty() &&
                                    !info.value(kProtocolURL).toString().isEmpty());
    showValidated(mActiveAccount->isValidated());
    if (mActiveAccount->accountName().isEmpty())
        mActiveAccount->setAccountName(defaultName());
    showAccountName();
    // An account with no choice recorded gets 1, so appending paths starts switched on.
    if (!info.contains(kAppendPathsToBaseURL))
        mActiveAccount->updateProperty(kAppendPathsToBaseURL, 1);
    mCopyToClipboardStateButton->setChecked(info.value(kCopyURLToClipBoard).toInt() == 1);
    mAppendPathsStateButton->setChecked(info.value(kAppendPathsToBaseURL).toInt() == 1);
    mWebAddressField->setText(info.value(kWebAddress).toString());
    refreshUI();
    updateWebURLExampleWithAppendPathsState(mAppendPathsStateButton->isChecked() ? 1 : 0);
    validateControls(mActiveAccount->isValidated());
    mAuthenticateProgressIndicator->hide();
    // A sign-in may still be running when the account is loaded. This follows the hide above and
    // the button's own setting, so that the indicator shows and the button stays off until the
    // answer.
    if (mActiveAccount->isAuthInProgress())
        enableRevalidationControls(false);
    if (mShareDelegate)
        mShareDelegate->loadView(mFTPView);
}

// Reads the active account into the pane again without handing the view over anew.
// updateValidateButton is called by hand because the field handlers are muted during the fill.
void RKFTPPrefUIController::reloadAccountData()
{
    if (!mActiveAccount)
        return;
    initializeAccountInfoView();
    updateValidateButton();
    showValidated(mActiveAccount->isValidated());
    showAccountName();
    validateControls(mActiveAccount->isValidated());
}

// mActiveAccount stays set. For an account not yet validated the sign-in is cancelled, the web
// address is stored even if its field still has the focus, and answers still on their way are
// ignored from here on.
void RKFTPPrefUIController::unloadAccount()
{
    if (!mActiveAccount)
        return;
    if (!mActiveAccount->isValidated())
        mActiveAccount->cancelAuthenticationRequest();
    readWebAddress();
    setDiscardResponse(true);
}

void RKFTPPrefUIController::refreshUI()
{
    RKSitePrefCommonController::refreshUI();
}

// Locks or unlocks what depends on a working sign-in. Server, port, user name and password are
// left out, so that they can be corrected after a failed validation.
void RKFTPPrefUIController::validateControls(bool on)
{
    for (QWidget *control :
         std::initializer_list<QWidget *>{mShowBrowserButton, mImageFormatPopup, mCopyToClipboardStateButton,
                                          mAppendPathsStateButton, mWebAddressField, mPathTextField})
        control->setEnabled(on);
    if (mOpenURLAfterPublishing)
        mOpenURLAfterPublishing->setEnabled(on);
    mPathTextField->setReadOnly(!on);
    // Unlocking is not enough for this button; there must be a path to add as well.
    mAddPathButton->setEnabled(on && !mPathTextField->text().isEmpty());
}

// Judges the fields as typed, not the stored account. The port must be a whole number from 1 to
// 65535: "22" passes, while "0", "70000" and "abc" do not. During a sign-in the button stays as
// enableRevalidationControls left it, so typing cannot open the way to a second one.
void RKFTPPrefUIController::updateValidateButton()
{
    if (mActiveAccount && mActiveAccount->isAuthInProgress())
        return;
    bool number = false;
    const int port = mPortNumberField->text().toInt(&number);
    mAuthenticateButton->setEnabled(!mServerURLField->text().isEmpty() && number && port > 0 &&
                                    port <= 65535 && !mUserNameField->text().isEmpty() &&
                                    !mPasswordField->text().isEmpty());
}

// Stores the four values as they stand, without the checks of updateValidateButton. The port goes
// in as text, the form in which initializeAccountInfoView reads it.
void RKFTPPrefUIController::readValuesFromFields()
{
    if (!mActiveAccount)
        return;
    mActiveAccount->updateAccountWithInfo({{kUserName, mUserNameField->text()},
                                           {kPassword, mPasswordField->text()},
                                           {kProtocolURL, mServerURLField->text()},
                                           {kProtocolPortNumber, mPortNumberField->text()}});
}

void RKFTPPrefUIController::savePendingChanges()
{
    readValuesFromFields();
    readWebAddress();
}

void RKFTPPrefUIController::readWebAddress()
{
    if (!mActiveAccount)
        return;
    QString address = mWebAddressField->text().trimmed();
    if (!address.isEmpty() && !address.contains(QLatin1String("://")))
        address.prepend(QStringLiteral("http://"));
    // Setting the text fires textChanged and moves the cursor, so it is done only when the tidied
    // address differs.
    if (mWebAddressField->text() != address)
        mWebAddressField->setText(address);
    mActiveAccount->updateProperty(kWebAddress, address);
    updateWebURLExampleWithAppendPathsState(mAppendPathsStateButton->isChecked() ? 1 : 0);
}

// The pane is locked and the old mark taken away before the account is asked, so that an answer
// arriving at once is not overwritten by these steps.
void RKFTPPrefUIController::authhenticate()
{
    if (!mActiveAccount)
        return;
    qCInfo(lcTransferSettings) << "validating account" << mActiveAccount->getAccountId();
    readWebAddress();
    setDiscardResponse(false);
    enableRevalidationControls(false);
    showValidated(false);
    validateControls(false);
    // The values must be in the account before it signs in, because authenticateWithDelegate is
    // given no credentials.
    readValuesFromFields();
    // A file transfer has no web page to probe through the proxy: its own connection tells what failed.
    continueAuthentication();
}

void RKFTPPrefUIController::continueAuthentication()
{
    if (!mActiveAccount)
        return;
    // An earlier success does not count for the credentials now being tried; didEndWithInfo sets
    // the flag again.
    mActiveAccount->setIsValidated(false);
    // The local copy keeps the account alive through the call, even if a callback replaces
    // mActiveAccount.
    const std::shared_ptr<RKAccount> account = mActiveAccount;
    account->authenticateWithDelegate(this);
}

// Sends a made-up connection error through the normal failure path, which frees the button and
// shows the message. The active account is named as the sender because didErrorOccured ignores
// others.
void RKFTPPrefUIController::cancelAuthentication()
{
    didErrorOccured(platform::Error::withDescription(QStringLiteral("NetworkConnectionError"), -2,
                                                     QStringLiteral("NetworkConnectionError")),
                    mActiveAccount.get());
}

// Button and indicator are opposites: false shows the progress and blocks a second start.
void RKFTPPrefUIController::enableRevalidationControls(bool enable)
{
    mAuthenticateProgressIndicator->setVisible(!enable);
    mAuthenticateButton->setEnabled(enable);
}

// A slow server may answer after the person has moved on, so the result is dropped once the
// account is unloaded, or when it comes from an account other than the one on show.
void RKFTPPrefUIController::didEndWithInfo(const QVariantMap &info, RKAccount *sender)
{
    if (discardResponse() || !mActiveAccount || sender != mActiveAccount.get())
        return;
    mActiveAccount->setIsValidated(true);
    qCInfo(lcTransferSettings) << "account" << mActiveAccount->getAccountId() << "validated";
    enableRevalidationControls(true);
    showValidated(true);
    validateControls(true);
    auto *transfer = dynamic_cast<RKFileTransferAccount *>(mActiveAccount.get());
    const QString home = transfer ? transfer->remoteHome() : info.value(kHomeDirectory).toString();
    // An account without destinations starts with its home folder, so that there is somewhere to
    // upload to. Existing destinations are left alone, and an empty home adds nothing.
    if (transfer && mActiveAccount->getCategories().isEmpty() && !home.isEmpty())
        transfer->addDestination(home);
    reloadPathTable();
}

// Applies the same filter as didEndWithInfo. The button comes back for another try, but the
// controls locked by authhenticate stay locked, as the account is still not validated.
void RKFTPPrefUIController::didErrorOccured(const platform::Error &error, RKAccount *sender)
{
    if (discardResponse() || !mActiveAccount || sender != mActiveAccount.get())
        return;
    enableRevalidationControls(true);
    qCInfo(lcTransferSettings) << "account" << mActiveAccount->getAccountId()
                               << "not validated:" << error.domain() << error.code();
    QString message, title;
    RKErrorUtility::setErrorMessage(message, title, error, mActiveAccount->siteId(), kLoginRequest);
    if (mShareDelegate)
        mShareDelegate->displayErrorMessage(message, title);
}

// Row n shows entry n of getCategories. Removal and the example address rely on that match, so the
// table must not be sorted or filtered on its own.
void RKFTPPrefUIController::reloadPathTable()
{
    // Dropping the rows first takes the old items and buttons with them, so a missing account
    // leaves an empty table.
    mPathTableView->setRowCount(0);
    if (!mActiveAccount)
        return;
    const QVariantList destinations = mActiveAccount->getCategories();
    mPathTableView->setRowCount(int(destinations.size()));
    for (int row = 0; row < destinations.size(); ++row) {
        const QVariantMap destination = destinations.at(row).toMap();
        mPathTableView->setItem(row, 0, new QTableWidgetItem(destination.value(kLocationName).toString()));
        mPathTableView->setItem(row, 1, new QTableWidgetItem(destination.value(kFilePath).toString()));
        auto *remove = new QToolButton;
        remove->setText(QStringLiteral("×"));
        remove->setToolTip(text("FTP_PREF_REMOVE_PATH"));
        // The button carries its row number, which stays right because adding or removing a path
        // here rebuilds the table with new buttons.
        remove->setProperty("row", row);
        connect(remove, &QToolButton::clicked, this,
                [this, remove] { removePathFromTableview(remove->property("row").toInt()); });
        mPathTableView->setCellWidget(row, 2, remove);
    }
    updateWebURLExampleWithAppendPathsState(mAppendPathsStateButton->isChecked() ? 1 : 0);
}

// Return in the path field leads here even while the button is disabled, so the conditions are
// tested again. The cast gives null for a missing account as well as for one that is not a file
// transfer.
void RKFTPPrefUIController::addPath()
{
    auto *transfer = dynamic_cast<RKFileTransferAccount *>(mActiveAccount.get());
    if (!transfer || mPathTextField->text().isEmpty() || !mActiveAccount->isValidated())
        return;
    transfer->addDestination(mPathTextField->text());
    reloadPathTable();
    mPathTextField->clear();
    mAddPathButton->setEnabled(false);
}

// Changes a copy of the list and writes the whole list back: with a, b, c and row 1, the account
// is left with a, c. A row outside the list is ignored.
void RKFTPPrefUIController::removePathFromTableview(int row)
{
    if (!mActiveAccount)
        return;
    QVariantList destinations = mActiveAccount->getCategories();
    if (row < 0 || row >= destinations.size())
        return;
    destinations.removeAt(row);
    mActiveAccount->updateProperty(kDestinationList, destinations);
    reloadPathTable();
}

// The browser is made on first use and kept as a child of this controller. The datasource comes
// first because switchToHomeDirectory returns at once without one, and the sheet is opened before
// the request so that an error has a window to appear on.
void RKFTPPrefUIController::displayFTPBrowser()
{
    auto *transfer = dynamic_cast<RKFileTransferAccount *>(mActiveAccount.get());
    if (!transfer)
        return;
    if (!mBrowserController)
        mBrowserController = new RKFTPBrowserController(this);
    mBrowserController->setDatasource(std::dynamic_pointer_cast<RKFileTransferAccount>(mActiveAccount));
    mBrowserController->showOn(mShareDelegate ? mShareDelegate->preferenceWindow() : mFTPView->window());
    mBrowserController->switchToHomeDirectory();
}

// Joins the base address, the destination path if state is 1, and a sample file name. With path
// "/img" and JPG chosen, the base is followed by "/img/Ravik_Capture.jpg". The label and its
// tooltip change, the account does not.
void RKFTPPrefUIController::updateWebURLExampleWithAppendPathsState(int state)
{
    QString base = mWebAddressField->text();
    if (base.isEmpty())
        base = mWebAddressField->placeholderText();
    const QString file = QStringLiteral("Ravik_Capture.") +
                         (mImageFormatPopup->currentIndex() < 0 ? QStringLiteral("png")
                                                                : mImageFormatPopup->currentText().toLower());
    if (state == 1) {
        const QVariantList destinations = mActiveAccount ? mActiveAccount->getCategories() : QVariantList();
        const int selected = mPathTableView->currentRow();
        QString path;
        // The selected row decides; without a selection the last destination is used, and with no
        // destinations the path stays empty.
        if (selected >= 0 && selected < destinations.size())
            path = destinations.at(selected).toMap().value(kFilePath).toString();
        else if (!destinations.isEmpty())
            path = destinations.last().toMap().value(kFilePath).toString();
        // An empty path or the bare root has no folder name to show, so "/paths" takes its place
        // and the effect of the option stays visible.
        base += path.isEmpty() || path == QLatin1String("/") ? QStringLiteral("/paths") : path;
    }
    const QString example = base + u'/' + file;
    mExampleURLField->setText(example);
    mExampleURLField->setToolTip(example);
}

// Copying an address needs a web address to build it from, so a ticked box with an empty field
// counts as pending. A disabled box does not count, which leaves out accounts not yet validated.
bool RKFTPPrefUIController::areTasksPending()
{
    return mCopyToClipboardStateButton->isEnabled() && mCopyToClipboardStateButton->isChecked() &&
           mWebAddressField->text().isEmpty();
}

// The answer comes in a callback, so the context is held in contextInfo until then; another call
// before the answer would replace it.
void RKFTPPrefUIController::handlePendingTasksWithContextInfo(const QVariantMap &context)
{
    contextInfo = context;
    RKQuestion question;
    question.objectName = QStringLiteral("WebAddressQuestion");
    question.windowTitle = text("Web_Address_Validation_Error_Title");
    question.title = text("Web_Address_Validation_Error_Message");
    question.buttons = {{text("CONTINUE"), RKQuestion::Role::Accept},
                        {text("Cancel"), RKQuestion::Role::Reject}};
    question.defaultButton = 1;
    question.window = mShareDelegate ? mShareDelegate->preferenceWindow() : nullptr;
    RKErrorPresenter::sharedPresenter()->ask(question, [this](const RKAnswer &answer) {
        // Button 0 is the CONTINUE entry of the list above. Other answers leave the settings as
        // they are and do not carry on with the action.
        if (answer.button != 0)
            return;
        // Turning the option off removes the condition areTasksPending looks for, so the accepted
        // action does not lead back to this question. setChecked does not emit clicked, so the
        // property is written by hand.
        mCopyToClipboardStateButton->setChecked(false);
        if (mActiveAccount)
            mActiveAccount->updateProperty(kCopyURLToClipBoard, 0);
        mWebAddressField->clear();
        readWebAddress();
        // The member is emptied as the context is taken, before the delegate runs, so a new
        // question raised from there does not have its context wiped afterwards.
        const QVariantMap context = std::exchange(contextInfo, {});
        if (mShareDelegate)
            mShareDelegate->handleAcceptActionWithContextInfo(context);
    });
}
