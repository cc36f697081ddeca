/*
 * Runs the sharing pane: a list of accounts beside the settings view of the selected account's
 * site. List rows match the registry's accounts by position, so reloadList runs after an account
 * is added or deleted. A newly selected row goes through rowChanged, which leaves the old account
 * and then loads the new one. Leaving can raise a question; the move then stops, and
 * handleAcceptActionWithContextInfo resumes it from clickedRow or the context map. mChangingRow
 * mutes the list's handlers while code edits the list, and mShownRow is the row on show, or -1
 * when no account has to be left first.
 */
#include "Preferences/RKPreferenceShareController.h"

#include "Global Declarations/RKSystem.h"
#include "NetworkInteraction/RKAccountsManager.h"
#include "NetworkInteraction/RKEvernotePreferenceController.h"
#include "NetworkInteraction/RKFTPPrefUIController.h"
#include "NetworkInteraction/RKFlickrPrefUIController.h"
#include "NetworkInteraction/RKPublishRequestProcessor.h"
#include "NetworkInteraction/RKPublishUtility.h"
#include "NetworkInteraction/RKSFTPPrefUIController.h"
#include "NetworkInteraction/RKServiceKeys.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "NetworkInteraction/RKYouTubePrefUIController.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKPreferenceLayout.h"
#include "UI/RKErrorPresenter.h"

#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>

Q_LOGGING_CATEGORY(lcSharingPane, "ravik.preferences.sharing")

namespace {

QString text(const char *key)
{
    return platform::localized(QString::fromLatin1(key));
}

// Holds the address of the site id, not a copy, so building the table does not read a string that
// another source file may not have constructed yet.
struct SiteRow {
    int tag;
    const QString *site;
    const char *title;
};

// The add-account menu, in its order; the position is also the site's entry in SiteInfo.
const SiteRow kSites[] = {
    {RKPreferenceShareController::kFTPTag, &kFTPSiteId, "FTP"},
    {RKPreferenceShareController::kSFTPTag, &kSFTPSiteId, "SFTP"},
    {RKPreferenceShareController::kFlickrTag, &kFlickrSiteId, "Flickr"},
    {RKPreferenceShareController::kYouTubeTag, &kYouTubeSiteId, "YouTube"},
    {RKPreferenceShareController::kEvernoteTag, &kEverNoteSiteid, "Evernote"},
    {RKPreferenceShareController::kTumblrTag, &kTumblrSiteId, "Tumblr"},
    {RKPreferenceShareController::kDropboxTag, &kDropboxSiteID, "Dropbox"},
    {RKPreferenceShareController::kGoogleDriveTag, &kGoogleDriveSiteId, "Google Drive"},
};

// Null for a tag that is not in the table; callers test for it before using the row.
const SiteRow *rowForTag(int tag)
{
    for (const SiteRow &row : kSites)
        if (row.tag == tag)
            return &row;
    return nullptr;
}

// Gives the position rather than the row because addNewAccount uses it to pick the site's
// template; -1 for an unknown tag.
int indexOfTag(int tag)
{
    for (int i = 0; i < int(std::size(kSites)); ++i)
        if (kSites[i].tag == tag)
            return i;
    return -1;
}

// Whether the program can make an account of the site: its own class, or a sharing plug-in that serves it.
bool canMakeAccountForSite(const QString &site)
{
    // Asks for an account from the site id alone and looks only at whether one came back.
    // reloadList does this for each row, so the test runs often.
    return RKAccountsManager::makeAccount({{kPublishSiteId, site}}) != nullptr;
}

RKAccountsManager &registry()
{
    return *RKAccountsManager::sharedAccountsManager();
}

} // namespace

// The order matters: the signals are connected and the settings views built before any account is
// added, because addNewAccount selects its row, and that selection reaches rowChanged and looks up
// a view.
RKPreferenceShareController::RKPreferenceShareController(QWidget *parent) : QWidget(parent)
{
    namespace L = RKPreferenceLayout;
    setObjectName(QStringLiteral("SharingPane"));
    setFixedSize(L::kSharingPaneWidth, L::kSharingPaneHeight);
    mAccountsTableView = new QListWidget(this);
    mAccountsTableView->setObjectName(QStringLiteral("AccountList"));
    mAccountsTableView->setGeometry(L::kAccountList);
    mAccountsTableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    mAccountsTableView->setIconSize(QSize(16, 16));
    mAddAccountButton = new QPushButton(QStringLiteral("+"), this);
    mAddAccountButton->setObjectName(QStringLiteral("AddAccount"));
    mAddAccountButton->setGeometry(L::kAddAccountButton);
    mRemoveAccountButton = new QPushButton(QStringLiteral("−"), this);
    mRemoveAccountButton->setObjectName(QStringLiteral("RemoveAccount"));
    mRemoveAccountButton->setGeometry(L::kRemoveAccountButton);
    mContainerView = new QWidget(this);
    mContainerView->setObjectName(QStringLiteral("SharingContainer"));
    mContainerView->setGeometry(L::kSharingContainer);
    mEmptyWizard = new QLabel(text("Share_Empty_Account_text"), mContainerView);
    mEmptyWizard->setWordWrap(true);
    mEmptyWizard->setAlignment(Qt::AlignCenter);
    mEmptyWizard->setGeometry(0, 0, L::kSharingContainer.width(), 200);
    mEmptyWizard->hide();

    mSiteListMenu = new QMenu(this);
    mSiteListMenu->setObjectName(QStringLiteral("SiteListMenu"));
    for (const SiteRow &row : kSites) {
        QAction *item = mSiteListMenu->addAction(QString::fromLatin1(row.title));
        // The tag travels with the action; both menu handlers below read it back to find the site.
        item->setData(row.tag);
        // Flickr is for the older systems only; the services without plug-ins come with them.
        if (row.tag == kFlickrTag && RKSystem::OSVersion() >= kOSVersion10_8)
            item->setVisible(false);
        if ((row.tag == kEvernoteTag || row.tag == kTumblrTag || row.tag == kDropboxTag) &&
            RKSystem::OSVersion() <= kOSVersion10_6)
            item->setVisible(false);
        // Checks the tag again on triggering. If leaving the selected account raises a question,
        // the tag goes along in the context with the target "Pane", and the accept handler adds
        // the account once the person has answered.
        connect(item, &QAction::triggered, this, [this, item] {
            const int tag = item->data().toInt();
            if (!validateMenuItem(tag))
                return;
            reloadList();
            if (leaveSelectedAccount({{QStringLiteral("LastSelectedItem"), tag},
                                      {QStringLiteral("Target"), QStringLiteral("Pane")}}))
                return;
            addNewAccount(tag);
        });
    }
    // Worked out on each opening, since adding or deleting an account changes what may be added
    // next.
    connect(mSiteListMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction *item : mSiteListMenu->actions()) {
            const int tag = item->data().toInt();
            item->setEnabled(validateMenuItem(tag));
            const SiteRow *row = rowForTag(tag);
            QString reason;
            // A site no account can be made for is explained first, then whatever RKServiceKeys
            // reports. An item disabled because its one permitted account exists is not explained
            // by this step.
            if (row)
                reason = !canMakeAccountForSite(*row->site)
                             ? text("SHARING_SERVICE_NOT_AVAILABLE")
                             : RKServiceKeys::unavailableReason(*row->site, QString::fromLatin1(row->title));
            item->setToolTip(reason);
            if (!reason.isEmpty() && item->isVisible())
                qCInfo(lcSharingPane).noquote() << "not offered:" << item->text() << "-" << reason;
        }
    });
    mSiteListMenu->setToolTipsVisible(true);
    connect(mAddAccountButton, &QPushButton::clicked, this, [this] {
        mSiteListMenu->popup(mAddAccountButton->mapToGlobal(QPoint(0, mAddAccountButton->height())));
    });
    connect(mRemoveAccountButton, &QPushButton::clicked, this, [this] { deleteAccount(); });
    connect(mAccountsTableView, &QListWidget::currentRowChanged, this, [this](int row) { rowChanged(row); });
    connect(mAccountsTableView, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        // reloadList sets text, icon, tooltip and colour, and those changes emit itemChanged too;
        // without this test a plain refresh would be taken for a rename and saved.
        if (mChangingRow)
            return;
        const int row = mAccountsTableView->row(item);
        const auto &accounts = registry().accountInformation();
        if (row < 0 || row >= accounts.size())
            return;
        const std::shared_ptr<RKAccount> account = accounts.at(row);
        const QString shown = item->text();
        // An unnamed account shows its site's default name. If the text is still that default, the
        // stored name stays empty and the row goes on following the default; an account that
        // already has a name takes whatever was typed.
        if (shown != RKPublishUtility::defaultAccountNameForSite(account->siteId()) ||
            !account->accountName().isEmpty())
            account->setAccountName(shown);
        platform::NotificationCenter::defaultCenter().post(kAccountNameChangedNotification,
                                                           mActiveUIController, {});
        registry().saveAccounts();
    });

    // One view per site, shared by all accounts of that site, so the view has to unload one
    // account before it loads the next.
    mSettingsViews[kFTPSiteId] = new RKFTPPrefUIController(this, this);
    mSettingsViews[kSFTPSiteId] = new RKSFTPPrefUIController(this, this);
    mSettingsViews[kYouTubeSiteId] = new RKYouTubePrefUIController(this, this);
    mSettingsViews[kFlickrSiteId] = new RKFlickrPrefUIController(this, this);
    for (const QString *site : {&kEverNoteSiteid, &kTumblrSiteId, &kDropboxSiteID, &kGoogleDriveSiteId})
        mSettingsViews[*site] = new RKEvernotePreferenceController(*site, this, this);

    // The first view, and on the first opening one account of every service to start from.
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    // The flag is set before any account is made, so the starting accounts are offered once: a
    // person who deletes them all does not get them back on the next opening. Existing accounts
    // also prevent it, and services that fail validateMenuItem are skipped.
    if (!defaults.boolForKey(kShouldNotListAccounts)) {
        defaults.setObject(true, kShouldNotListAccounts);
        defaults.synchronize();
        if (registry().accountInformation().isEmpty())
            for (const SiteRow &row : kSites)
                if (validateMenuItem(row.tag))
                    addNewAccount(row.tag);
    }
    reloadList();
    // Accounts added just above have already selected a row; this covers accounts that were there
    // before. With no accounts at all, the placeholder text is shown instead.
    if (!registry().accountInformation().isEmpty() && mAccountsTableView->currentRow() < 0)
        selectRow(0);
    else if (registry().accountInformation().isEmpty())
        loadView(nullptr);
}

RKPreferenceShareController::~RKPreferenceShareController() = default;

// Null when the site has no view here; loadActiveAccount then shows the "not available" text.
RKSitePrefCommonController *RKPreferenceShareController::settingsViewForSite(const QString &siteId) const
{
    const auto found = mSettingsViews.find(siteId);
    return found == mSettingsViews.end() ? nullptr : found->second;
}

// One rule for three uses: enabling menu items, checking a triggered item, and choosing the
// starting accounts.
bool RKPreferenceShareController::validateMenuItem(int tag) const
{
    const SiteRow *row = rowForTag(tag);
    if (!row || !canMakeAccountForSite(*row->site) || !RKServiceKeys::unavailableReason(*row->site).isEmpty())
        return false;
    // Flickr accounts are for the older systems only.
    if (tag == kFlickrTag && RKSystem::OSVersion() >= kOSVersion10_8)
        return false;
    // These three sites take a single account each; the remaining ones may be added repeatedly.
    if (tag == kEvernoteTag || tag == kTumblrTag || tag == kDropboxTag)
        return !isAccountExistsWithSiteId(*row->site);
    return true;
}

bool RKPreferenceShareController::isAccountExistsWithSiteId(const QString &siteId) const
{
    for (const auto &account : registry().accountInformation())
        if (account->siteId() == siteId)
            return true;
    return false;
}

// Maps the current row to the account at the same position. The range test covers both no
// selection (-1) and a list longer than the registry's.
std::shared_ptr<RKAccount> RKPreferenceShareController::selectedAccount() const
{
    const auto &accounts = registry().accountInformation();
    const int row = mAccountsTableView->currentRow();
    return row >= 0 && row < accounts.size() ? accounts.at(row) : nullptr;
}

// Brings the rows in line with the registry, reusing existing items instead of clearing the list,
// which would lose the selection. It ends by setting mChangingRow to false whatever it was before,
// so call it outside a section that needs the guard.
void RKPreferenceShareController::reloadList()
{
    mChangingRow = true;
    const int current = mAccountsTableView->currentRow();
    const auto &accounts = registry().accountInformation();
    // takeItem hands the item over to the caller, so it must be deleted here.
    while (mAccountsTableView->count() > accounts.size())
        delete mAccountsTableView->takeItem(mAccountsTableView->count() - 1);
    for (int row = 0; row < accounts.size(); ++row) {
        QListWidgetItem *item = mAccountsTableView->item(row);
        if (!item) {
            // Constructing the item with the list as parent appends it, which puts it at this very
            // row because the rows are filled in order. Items are not editable by default, so
            // renaming needs the flag.
            item = new QListWidgetItem(mAccountsTableView);
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
        const std::shared_ptr<RKAccount> &account = accounts.at(row);
        const QString name = account->accountName();
        item->setText(name.isEmpty() ? RKPublishUtility::defaultAccountNameForSite(account->siteId()) : name);
        item->setIcon(RKPublishUtility::getIconForSite(account->siteId()));
        // An account kept for a service that is not available here.
        const bool available = canMakeAccountForSite(account->siteId());
        item->setToolTip(available ? QString() : text("SHARING_SERVICE_NOT_AVAILABLE"));
        item->setForeground(available
                                ? mAccountsTableView->palette().text()
                                : mAccountsTableView->palette().brush(QPalette::Disabled, QPalette::Text));
    }
    // The old row is restored only if it still exists: with row 2 current and two accounts left, 2
    // < 2 fails and the list keeps the row it has. The guard is still on, so no view is loaded
    // here.
    if (current >= 0 && current < accounts.size())
        mAccountsTableView->setCurrentRow(current);
    mChangingRow = false;
    mRemoveAccountButton->setEnabled(!accounts.isEmpty() && mAccountsTableView->currentRow() >= 0);
}

void RKPreferenceShareController::refreshAccountName()
{
    reloadList();
}

// Loading happens through currentRowChanged, which is not emitted if the row is already current; a
// caller that needs a reload in that case must call loadActiveAccount itself.
void RKPreferenceShareController::selectRow(int row)
{
    mAccountsTableView->setCurrentRow(row);
    if (QListWidgetItem *item = mAccountsTableView->item(row))
        mAccountsTableView->scrollToItem(item);
}

// Does not unload the previous account; callers do that first. It records the row as shown even
// when no view can be loaded, so rowChanged can tell a real move from a repeat.
void RKPreferenceShareController::loadActiveAccount()
{
    const std::shared_ptr<RKAccount> account = selectedAccount();
    mShownRow = mAccountsTableView->currentRow();
    mActiveUIController = account ? settingsViewForSite(account->siteId()) : nullptr;
    if (!account) {
        loadView(nullptr);
        return;
    }
    qCInfo(lcSharingPane) << "showing account" << account->getAccountId();
    if (!mActiveUIController) {
        // A service whose settings view comes with its plug-in.
        loadView(nullptr);
        return;
    }
    mActiveUIController->loadAccount(account, mContainerView);
}

void RKPreferenceShareController::rowChanged(int row)
{
    if (mChangingRow || row == mShownRow)
        return;
    // After an add, an accepted question or a delete, mShownRow is -1: the old account has already
    // been left, so this block is skipped and nothing is asked twice.
    if (mShownRow >= 0 && mActiveUIController && mActiveUIController->getActiveAccount()) {
        // Leaving an account whose view has a question pending: stay until it is answered.
        clickedRow = row;
        // The list goes back to the old row because leaveSelectedAccount finds its account through
        // the current row. Going from 0 to 2, the list returns to 0 for the check, then moves to
        // 2, and account 0 is unloaded before account 2 loads.
        mChangingRow = true;
        mAccountsTableView->setCurrentRow(mShownRow);
        mChangingRow = false;
        if (leaveSelectedAccount({}))
            return;
        clickedRow = -1;
        mChangingRow = true;
        mAccountsTableView->setCurrentRow(row);
        mChangingRow = false;
        mActiveUIController->unloadAccount();
        registry().saveAccounts();
    }
    loadActiveAccount();
    mRemoveAccountButton->setEnabled(row >= 0);
}

// Packs two flags into one number: 0 running and not validated, 1 running and validated, 2 idle
// and not validated, 3 idle and validated. Thus 1 or less means a request is running. No selection
// counts as 3, so there is nothing to cancel.
int RKPreferenceShareController::isAuthenticationInProgress() const
{
    const std::shared_ptr<RKAccount> account = selectedAccount();
    if (!account)
        return 3;
    const bool running = account->isAuthInProgress();
    const bool validated = account->isValidated();
    return running ? (validated ? 1 : 0) : (validated ? 3 : 2);
}

// True means a question is up and the caller must stop; the context is what lets the action resume
// after the answer. False means the caller may go on at once.
bool RKPreferenceShareController::leaveSelectedAccount(const QVariantMap &context)
{
    const int state = isAuthenticationInProgress();
    if (state == 0 || state == 2) {
        // Not validated: nothing to ask; the account stays as it is.
        if (mActiveUIController)
            mActiveUIController->setDiscardResponse(true);
        // Takes over what was typed so far, since this path asks nothing before the view is left.
        if (mActiveUIController)
            mActiveUIController->readValuesFromFields();
        return false;
    }
    if (mActiveUIController && mActiveUIController->areTasksPending()) {
        mActiveUIController->handlePendingTasksWithContextInfo(context);
        return true;
    }
    // Reached only by a validated account with no tasks pending; state 3 has no request running
    // and passes straight through.
    if (state == 1)
        cancelValidation();
    return false;
}

// Finishes leaving the account, then resumes what was waiting, in this order: a clicked row, a new
// account from the menu, or the caller's own move through proceedWith.
void RKPreferenceShareController::handleAcceptActionWithContextInfo(const QVariantMap &context)
{
    if (mActiveUIController) {
        mActiveUIController->setDiscardResponse(true);
        mActiveUIController->readValuesFromFields();
        mActiveUIController->unloadAccount();
    }
    registry().saveAccounts();
    // Taken and reset in one step, so a later answer cannot jump to the same row again.
    const int row = std::exchange(clickedRow, -1);
    const QVariant waiting = context.value(QStringLiteral("LastSelectedItem"));
    if (row >= 0) {
        // Marks the old account as already left, so that rowChanged loads the clicked row without
        // asking again.
        mShownRow = -1;
        selectRow(row);
        return;
    }
    if (context.value(QStringLiteral("Target")).toString() == QLatin1String("Pane")) {
        addNewAccount(waiting.toInt());
        return;
    }
    if (waiting.isValid())
        emit proceedWith(waiting.toString());
}

void RKPreferenceShareController::cancelValidation()
{
    const std::shared_ptr<RKAccount> account = selectedAccount();
    if (!account)
        return;
    account->cancelAuthenticationRequest();
    if (mActiveUIController)
        mActiveUIController->enableRevalidationControls(true);
}

void RKPreferenceShareController::addNewAccount(int tag)
{
    const SiteRow *row = rowForTag(tag);
    if (!row)
        return;
    // Templates are matched by position: Flickr is third in kSites, so it takes entry 2. If there
    // is no such entry, the account starts from an empty map and the inserts below fill in the
    // basics.
    const QVariantList templates = RKPublishRequestProcessor::sharedRequestProcessor()->getPublishSiteInfo();
    const int index = indexOfTag(tag);
    QVariantMap info = index >= 0 && index < templates.size() ? templates.at(index).toMap() : QVariantMap();
    // Set after the template is copied, so the tag decides the site even if the template holds
    // another id. The site name is filled in only where the template has none.
    info.insert(kPublishSiteId, *row->site);
    if (!info.contains(kSiteName))
        info.insert(kSiteName, RKPublishUtility::siteNameForSite(*row->site));
    info.insert(kIsValid, false);
    // FTP and SFTP keep what their template says; Evernote gets 0 and the others 1.
    if (tag != kFTPTag && tag != kSFTPTag)
        info.insert(kOpenURLAfterPublishing, tag == kEvernoteTag ? 0 : 1);
    info.insert(kAccountName, QString());
    if (!registry().addAccountWithInfo(info))
        return;
    reloadList();
    mRemoveAccountButton->setEnabled(true);
    // The outgoing view must let go of its account before the new row loads, as both accounts may
    // share one view.
    if (mActiveUIController && mActiveUIController->getActiveAccount())
        mActiveUIController->unloadAccount();
    mShownRow = -1;
    // Takes the new account to be the last one, which relies on the registry appending it. The
    // selection then loads its view through rowChanged.
    selectRow(mAccountsTableView->count() - 1);
}

// Only asks; the deletion happens in the answer handler, once the person has accepted.
void RKPreferenceShareController::deleteAccount()
{
    reloadList();
    const std::shared_ptr<RKAccount> account = selectedAccount();
    if (!account)
        return;
    const QString name = account->accountName().isEmpty()
                             ? RKPublishUtility::defaultAccountNameForSite(account->siteId())
                             : account->accountName();
    RKQuestion question;
    question.objectName = QStringLiteral("DeleteAccountQuestion");
    question.title = text("VALID_ACCOUNT_DELETE_CONFIRMATION_MESSAGE_TITLE").arg(name);
    question.message = text("VALID_ACCOUNT_DELETE_CONFIRMATION_MESSAGE_BODY");
    question.windowTitle = question.title;
    question.buttons = {{text("OK"), RKQuestion::Role::Accept}, {text("Cancel"), RKQuestion::Role::Reject}};
    // Index 1 is Cancel, so neither the default button nor Escape deletes the account.
    question.defaultButton = 1;
    question.escapeButton = 1;
    question.window = window();
    RKErrorPresenter::sharedPresenter()->ask(question, [this](const RKAnswer &answer) {
        if (answer.button != 0) {
            if (mActiveUIController)
                mActiveUIController->sheetDismissed();
            return;
        }
        // States 0 and 1 have a request running, which is cancelled before its account goes.
        if (isAuthenticationInProgress() <= 1)
            cancelValidation();
        deleteAccountAndUpdate();
    });
}

void RKPreferenceShareController::deleteAccountAndUpdate()
{
    const int row = mAccountsTableView->currentRow();
    // A reference to the registry's own list, so the isEmpty test further down sees the list after
    // the deletion.
    auto &accounts = registry().accountInformation();
    if (row < 0 || row >= accounts.size())
        return;
    // The view drops the account before the registry deletes it, so it does not go on showing a
    // deleted one.
    if (mActiveUIController) {
        mActiveUIController->setDiscardResponse(true);
        mActiveUIController->unloadAccount();
        mActiveUIController->setActiveAccount(nullptr);
    }
    registry().deleteAccountWithId(accounts.at(row)->getAccountId());
    mShownRow = -1;
    // Removing the current item makes the list choose another, and the signal would load a
    // neighbour halfway through the deletion.
    mChangingRow = true;
    delete mAccountsTableView->takeItem(row);
    mChangingRow = false;
    reloadList();
    if (accounts.isEmpty()) {
        mRemoveAccountButton->setEnabled(false);
        mActiveUIController = nullptr;
        loadView(nullptr);
        return;
    }
    // Moves to the row above: deleting row 2 selects 1, and deleting row 0 selects the account
    // that moved up into 0. The list may already be on that row and emit nothing, hence the direct
    // load that follows.
    selectRow(row > 0 ? row - 1 : 0);
    loadActiveAccount();
}

// Puts one view into the container; null stands for the placeholder text.
void RKPreferenceShareController::loadView(QWidget *view)
{
    // Direct children only: hiding deeper ones would change the controls inside a settings view,
    // and they would stay hidden when the view is shown again. The placeholder label is a direct
    // child, so it is hidden here as well.
    for (QWidget *child : mContainerView->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child != view)
            child->hide();
    if (!view) {
        // Null arrives in two cases: there are no accounts, or the selected account's site has no
        // view. The text tells them apart.
        const bool none = registry().accountInformation().isEmpty();
        mEmptyWizard->setText(none ? text("Share_Empty_Account_text")
                                   : text("SHARING_SERVICE_NOT_AVAILABLE"));
        mEmptyWizard->show();
        return;
    }
    // setParent hides a widget, so show has to come after it.
    if (view->parentWidget() != mContainerView)
        view->setParent(mContainerView);
    view->move(0, 0);
    view->show();
    mAccountsTableView->setFocus();
}

void RKPreferenceShareController::displayErrorMessage(const QString &message, const QString &title)
{
    // Over the preferences, where the person is working, rather than over whichever window is in front.
    if (RKErrorPresenter *presenter = RKErrorPresenter::sharedPresenter()) {
        qCWarning(lcSharingPane).noquote() << "Error shown:" << title << "-" << message;
        presenter->present({title, message}, window());
    } else {
        platform::presentError(title, message);
    }
}

// For a caller about to leave the pane: true means wait, and the answer may come back later
// through proceedWith with the context's "LastSelectedItem". Otherwise the changes are saved
// before it returns.
bool RKPreferenceShareController::displayDeleteAlertSheetIfAuthenticationInProgressWithContext(
    const QVariantMap &context)
{
    if (leaveSelectedAccount(context))
        return true;
    savePendingChanges();
    return false;
}

void RKPreferenceShareController::savePendingChanges()
{
    reloadList();
    if (const std::shared_ptr<RKAccount> account = selectedAccount())
        qCInfo(lcSharingPane) << "saving the accounts; the selected one is" << account->accountName();
    // The view hands over its edits before the registry writes, or the save would miss them. A
    // false result from the registry is shown as a keyring failure.
    if (mActiveUIController)
        mActiveUIController->savePendingChanges();
    if (!registry().saveAccounts())
        displayErrorMessage(text("KEYRING_STORE_FAILED_MESSAGE"), text("KEYRING_STORE_FAILED_TITLE"));
}

// Refreshes the view from its account without changing the selection, so no leaving check runs.
void RKPreferenceShareController::updateSharingUI()
{
    if (mActiveUIController && mActiveUIController->getActiveAccount()) {
        mActiveUIController->reloadAccountData();
        qCInfo(lcSharingPane) << "showing account" << mActiveUIController->getActiveAccount()->getAccountId()
                              << "as it is now";
    }
    mAccountsTableView->setFocus();
}

// Compares addresses, so it needs the registry's own object; a copy with the same id is not found
// and nothing happens. The move goes through rowChanged, so a pending question can still hold it
// up.
void RKPreferenceShareController::switchToAccount(const RKAccount *account)
{
    const auto &accounts = registry().accountInformation();
    for (int row = 0; row < accounts.size(); ++row)
        if (accounts.at(row).get() == account) {
            selectRow(row);
            return;
        }
}
