/*
 * Drives a dialog that walks a server's folders in a column view and hands the chosen one to the
 * account as a destination. Moving by column, back, forward or the pop-up sets mShownFolder and
 * asks the account for a listing; the answer arrives later in serverDidLoadContentsOfDirectry,
 * which fills the matching item of mModel. mItems maps remote paths to those items, and an empty
 * mShownFolder stands for the home folder. A caller sets the datasource first and then calls
 * switchToHomeDirectory. Adding or cancelling ends in cleanupBrowser, which lets go of the account
 * and hides the dialog.
 */
#include "NetworkInteraction/RKFTPBrowserController.h"

#include "NetworkInteraction/RKErrorUtility.h"
#include "NetworkInteraction/RKFileTransferAccount.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/Localization.h"
#include "UI/RKErrorPresenter.h"

#include <QApplication>
#include <QColumnView>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcBrowser, "ravik.accounts.browser")

namespace {

QString text(const char *key)
{
    return platform::localized(QString::fromLatin1(key));
}

// A folder ending in a slash gets no second one: "/" and "pub" give "/pub", "/srv" and "www" give
// "/srv/www". The results are keys in mItems, so one folder must keep one spelling.
QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

constexpr int kMaximumFolderName = 250;

} // namespace

RKFTPBrowserController::RKFTPBrowserController(QObject *parent) : QObject(parent)
{
    mBrowserPanel = new QDialog;
    mBrowserPanel->setObjectName(QStringLiteral("FTPBrowser"));
    mBrowserPanel->setWindowTitle(text("FTP_BROWSER_TITLE"));
    mBrowserPanel->resize(620, 420);
    auto *layout = new QVBoxLayout(mBrowserPanel);
    auto *top = new QHBoxLayout;
    mBackButton = new QToolButton;
    mBackButton->setObjectName(QStringLiteral("Back"));
    mBackButton->setArrowType(Qt::LeftArrow);
    mForwardButton = new QToolButton;
    mForwardButton->setObjectName(QStringLiteral("Forward"));
    mForwardButton->setArrowType(Qt::RightArrow);
    mFilePathPopUp = new QComboBox;
    mFilePathPopUp->setObjectName(QStringLiteral("PathPopUp"));
    mFilePathPopUp->setFixedSize(311, 25);
    top->addWidget(mBackButton);
    top->addWidget(mForwardButton);
    top->addWidget(mFilePathPopUp);
    top->addStretch();
    // Comes right before the columns in the keyboard's order: Shift+Tab from them reaches it.
    mDetailButton = new QToolButton;
    mDetailButton->setObjectName(QStringLiteral("Detail"));
    mDetailButton->setCheckable(true);
    mDetailButton->setArrowType(Qt::UpArrow);
    mDetailButton->setFocusPolicy(Qt::StrongFocus);
    top->addWidget(mDetailButton);
    layout->addLayout(top);
    mModel = new QStandardItemModel(this);
    mBrowserView = new QColumnView;
    mBrowserView->setObjectName(QStringLiteral("Browser"));
    mBrowserView->setModel(mModel);
    mBrowserView->setPreviewWidget(new QWidget);
    layout->addWidget(mBrowserView, 1);
    auto *bottom = new QHBoxLayout;
    mNewFolderButton = new QPushButton(text("FTP_BROWSER_NEW_FOLDER"));
    mNewFolderButton->setObjectName(QStringLiteral("NewFolder"));
    mLoadDataProgressIndicator = new QProgressBar;
    // A range of 0 to 0 makes the bar run without a percentage, since a listing gives no measure
    // of progress.
    mLoadDataProgressIndicator->setRange(0, 0);
    mLoadDataProgressIndicator->setFixedWidth(100);
    mCancelButton = new QPushButton(text("Cancel"));
    mCancelButton->setObjectName(QStringLiteral("Cancel"));
    mAddSelectedPathToTable = new QPushButton(text("FTP_BROWSER_ADD"));
    mAddSelectedPathToTable->setObjectName(QStringLiteral("Add"));
    mAddSelectedPathToTable->setDefault(true);
    bottom->addWidget(mNewFolderButton);
    bottom->addWidget(mLoadDataProgressIndicator);
    bottom->addStretch();
    bottom->addWidget(mCancelButton);
    bottom->addWidget(mAddSelectedPathToTable);
    layout->addLayout(bottom);

    connect(mBackButton, &QToolButton::clicked, this, [this] { backButtonTriggered(); });
    connect(mForwardButton, &QToolButton::clicked, this, [this] { forwardButtonTriggered(); });
    connect(mNewFolderButton, &QPushButton::clicked, this, [this] { createNewFolder(); });
    connect(mDetailButton, &QToolButton::toggled, this, [this](bool on) { detailButtonTriggered(on); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { cancelBrowserView(); });
    connect(mAddSelectedPathToTable, &QPushButton::clicked, this, [this] { selectPath(); });
    // Escape or the window's close button rejects the dialog without going through Cancel, so the
    // account is let go here too. The test keeps the cleanup from running again once the account
    // has been given up.
    connect(mBrowserPanel, &QDialog::rejected, this, [this] {
        if (mDatasource)
            cancelBrowserView();
    });
    // Connected after setModel, which gives the view a new selection model; an earlier connection
    // would be tied to the old one.
    connect(mBrowserView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { selectionChanged(current); });
    // activated comes from a person's choice, not from the clear and addItem calls of
    // updatePathPopUp, so refilling the list starts no navigation.
    connect(mFilePathPopUp, &QComboBox::activated, this, [this](int index) {
        const QString target = mFilePathPopUp->itemData(index).toString();
        if (!target.isEmpty() && target != currentFolder())
            goTo(target, false);
    });
    mBackButton->setEnabled(false);
    mForwardButton->setEnabled(false);
}

// The account may outlive the browser and was given a raw pointer to it, so the delegate is
// cleared before the pending fetches are flushed.
RKFTPBrowserController::~RKFTPBrowserController()
{
    if (mDatasource) {
        mDatasource->setBrowserDelegate(nullptr);
        mDatasource->flushFileFetchRequests();
    }
    // A QPointer reads null if a parent window has already deleted the panel, and then this delete
    // does nothing.
    delete mBrowserPanel;
}

// The view's hidden state tells where things stand, so a call for the state already in force
// returns early and cannot overwrite mUnfoldedHeight with a folded height.
void RKFTPBrowserController::detailButtonTriggered(bool on)
{
    if (mBrowserView->isHidden() == on)
        return;
    const QRect frame = mBrowserPanel->geometry();
    if (on)
        mUnfoldedHeight = frame.height();
    mDetailButton->setArrowType(on ? Qt::DownArrow : Qt::UpArrow);
    for (QWidget *control : {static_cast<QWidget *>(mBackButton), static_cast<QWidget *>(mForwardButton),
                             static_cast<QWidget *>(mNewFolderButton), static_cast<QWidget *>(mBrowserView)})
        control->setVisible(!on);
    // The top edge stays where it is; the sheet gives up (or takes back) the columns' height.
    const int height =
        on ? frame.height() - (mBrowserView->height() - 3) : std::max(mUnfoldedHeight, frame.height());
    // A hidden widget keeps its last size, so the view's height could still be read above. With a
    // dialog of 420 and columns of 300, folding gives 420 - 297 = 123; unfolding returns to 420,
    // or stays taller if the dialog has grown beyond that.
    mBrowserPanel->setGeometry(QRect(frame.topLeft(), QSize(frame.width(), height)));
    qCInfo(lcBrowser) << (on ? "folder columns hidden" : "folder columns shown");
    // Folded, the keys stay on the button that unfolds again.
    if (!on)
        mBrowserView->setFocus();
}

// Stores the account without starting a listing or setting the delegate; switchToHomeDirectory
// does both.
void RKFTPBrowserController::setDatasource(const std::shared_ptr<RKFileTransferAccount> &account)
{
    mDatasource = account;
}

QWidget *RKFTPBrowserController::getAppWindow()
{
    return mBrowserPanel;
}

void RKFTPBrowserController::showOn(QWidget *window)
{
    if (window && mBrowserPanel->parentWidget() != window) {
        // A new parent resets the window flags, so Qt::Dialog is passed to keep the panel a window
        // of its own. Reparenting also hides it, which is why open comes afterwards.
        mBrowserPanel->setParent(window, Qt::Dialog);
        mBrowserPanel->setWindowModality(Qt::WindowModal);
    }
    mBrowserPanel->open();
    mBrowserView->setFocus();
}

// While the account names no home, "." takes its place, and paths below it read like "./pub".
QString RKFTPBrowserController::homeFolder() const
{
    const QString home = mDatasource ? mDatasource->remoteHome() : QString();
    return home.isEmpty() ? QStringLiteral(".") : home;
}

// Cuts at the last slash and stops at home: with home "/srv", "/srv/www/a" gives "/srv/www" and
// "/srv" gives itself. With home elsewhere, "/pub" gives "/".
QString RKFTPBrowserController::parentOf(const QString &folder) const
{
    if (folder == homeFolder())
        return folder;
    const qsizetype slash = folder.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : folder.left(slash);
}

QString RKFTPBrowserController::currentFolder() const
{
    return mShownFolder.isEmpty() ? homeFolder() : mShownFolder;
}

// Home is the invisible root and is not looked up in mItems. For another folder, null means it was
// not listed or its row has been removed, since a persistent index turns invalid with its row.
QStandardItem *RKFTPBrowserController::itemFor(const QString &folder) const
{
    if (folder == homeFolder())
        return mModel->invisibleRootItem();
    const QPersistentModelIndex index = mItems.value(folder);
    return index.isValid() ? mModel->itemFromIndex(index) : nullptr;
}

void RKFTPBrowserController::setBusy(bool busy)
{
    mLoadDataProgressIndicator->setVisible(busy);
    mNewFolderButton->setEnabled(!busy && mDatasource);
}

// Needs a datasource. The busy state is ended by serverDidLoadContentsOfDirectry or
// didErrorOccured, because the answer comes through the delegate.
void RKFTPBrowserController::requestListing(const QString &folder)
{
    setBusy(true);
    mDatasource->changeRemoteDirectory(folder);
}

// Clears items, paths and forward steps before the first request, so nothing from an earlier
// account survives. The home known now is noted for didEndWithInfo to compare with.
void RKFTPBrowserController::switchToHomeDirectory()
{
    if (!mDatasource)
        return;
    // An account that answers nullopt keeps no connection, and the flag is left alone. With a
    // closed connection a sign-in may come before the listing, and home may differ after it.
    if (const std::optional<bool> connected = mDatasource->isConnected())
        mProceedAfterAuthentication = !*connected;
    mModel->clear();
    mItems.clear();
    mForwardPathArray.clear();
    mShownFolder.clear();
    mStartedWithHome = mDatasource->remoteHome();
    mAddSelectedPathToTable->setEnabled(false);
    mBackButton->setEnabled(false);
    mForwardButton->setEnabled(false);
    mDatasource->setBrowserDelegate(this);
    requestListing(homeFolder());
    updatePathPopUp();
}

void RKFTPBrowserController::didEndWithInfo(const QVariantMap &, RKAccount *)
{
    // The account signed in for the first listing; start again where it says home is.
    if (!mProceedAfterAuthentication)
        return;
    mProceedAfterAuthentication = false;
    // Restarts only if home has changed, say from empty to "/home/u". The call is queued so that
    // the model is not cleared, nor a new request sent, while the account is still inside this
    // callback.
    if (mStartedWithHome != mDatasource->remoteHome())
        QMetaObject::invokeMethod(
            this, [this] { switchToHomeDirectory(); }, Qt::QueuedConnection);
}

// Replaces the children of the folder's item, so listing a folder again does not double its rows.
// A listing for a folder that has no item, such as one whose row has since gone, is dropped.
void RKFTPBrowserController::serverDidLoadContentsOfDirectry(const QVariantList &entries,
                                                             const QString &folder)
{
    QStandardItem *parent = itemFor(folder);
    if (!parent)
        return;
    qCInfo(lcBrowser) << "browser lists" << folder;
    mAddSelectedPathToTable->setEnabled(true);
    setBusy(false);
    parent->removeRows(0, parent->rowCount());
    QFileIconProvider icons;
    QMimeDatabase types;
    for (const QVariant &value : entries) {
        const QVariantMap entry = value.toMap();
        const QString permissions = entry.value(kResourcePermission).toString();
        // Either the directory flag or a leading d in the permissions marks a folder. A link
        // starts with l and may lead to a folder, so it can be entered too, without its target
        // being checked.
        const bool isFolder = entry.value(kResourceDirectory).toBool() || permissions.startsWith(u'd');
        const bool navigable = isFolder || permissions.startsWith(u'l');
        QString name = entry.value(kResourceName).toString();
        // A link may be listed with its target, as in "latest -> v2"; the cut leaves "latest", the
        // part that belongs in the path.
        if (permissions.startsWith(u'l'))
            name = name.section(QStringLiteral(" ->"), 0, 0);
        auto *item = new QStandardItem(name);
        item->setEditable(false);
        const QString path = joined(folder, name);
        item->setData(path, kRemotePathRole);
        item->setData(navigable, kRemoteFolderRole);
        if (isFolder || navigable) {
            item->setIcon(icons.icon(QFileIconProvider::Folder));
        } else {
            const QString icon = types.mimeTypeForFile(name, QMimeDatabase::MatchExtension).iconName();
            item->setIcon(QIcon::fromTheme(icon, icons.icon(QFileIconProvider::File)));
            // Files are shown for orientation only.
            item->setFlags(Qt::NoItemFlags);
        }
        parent->appendRow(item);
        // An item has a valid index only once it is in the model, so this must follow appendRow.
        if (navigable)
            mItems.insert(path, QPersistentModelIndex(item->index()));
    }
    // A folder just made: go into it.
    if (!mNewFolderNameToCreate.isEmpty() && folder == mNewFolderParent) {
        // The name is emptied as it is read, so a later listing of the same parent does not jump
        // into the folder again.
        const QString made = joined(folder, std::exchange(mNewFolderNameToCreate, {}));
        if (itemFor(made))
            goTo(made, true);
    }
    updatePathPopUp();
}

// Handles a click or key in the columns. Moves made by goTo are filtered out by
// mUpdatingSelection, files by their role, and the folder already shown is not requested again.
void RKFTPBrowserController::selectionChanged(const QModelIndex &current)
{
    if (mUpdatingSelection || !current.isValid() || !current.data(kRemoteFolderRole).toBool())
        return;
    const QString path = current.data(kRemotePathRole).toString();
    if (path == mShownFolder)
        return;
    // Going down somewhere new forgets where forward would have led.
    mForwardPathArray.clear();
    mForwardButton->setEnabled(false);
    mShownFolder = path;
    mBackButton->setEnabled(true);
    requestListing(path);
    updatePathPopUp();
}

// Shared by the moves that do not start in the columns. With remember false the forward history is
// cleared, as for the pop-up; with true it is left to the caller.
void RKFTPBrowserController::goTo(const QString &folder, bool remember)
{
    if (!remember)
        mForwardPathArray.clear();
    mShownFolder = folder == homeFolder() ? QString() : folder;
    // Setting the current index emits currentChanged at once. Without the flag, selectionChanged
    // would clear the forward history and request the listing a second time.
    mUpdatingSelection = true;
    QStandardItem *item = itemFor(folder);
    if (!item || item == mModel->invisibleRootItem()) {
        mBrowserView->selectionModel()->clearSelection();
        mBrowserView->setCurrentIndex({});
        mBrowserView->setRootIndex({});
    } else {
        mBrowserView->setCurrentIndex(item->index());
    }
    mUpdatingSelection = false;
    mBackButton->setEnabled(!mShownFolder.isEmpty());
    mForwardButton->setEnabled(!mForwardPathArray.isEmpty());
    requestListing(folder);
    updatePathPopUp();
}

// Forward steps are bare names on a stack. Two steps back from "/srv/a/b" push "b" and then "a";
// forward takes "a" first and joins it to the folder shown, retracing the way.
void RKFTPBrowserController::backButtonTriggered()
{
    if (mShownFolder.isEmpty())
        return;
    const QString from = mShownFolder;
    mForwardPathArray.append(from.section(u'/', -1));
    const QStringList forward = mForwardPathArray;
    goTo(parentOf(from), true);
    mForwardPathArray = forward;
    mForwardButton->setEnabled(true);
}

void RKFTPBrowserController::forwardButtonTriggered()
{
    if (mForwardPathArray.isEmpty())
        return;
    const QString target = joined(currentFolder(), mForwardPathArray.takeLast());
    const QStringList forward = mForwardPathArray;
    goTo(target, true);
    mForwardPathArray = forward;
    mForwardButton->setEnabled(!mForwardPathArray.isEmpty());
}

// With home "/home/u" and "/home/u/a/b" shown, the items read b, a, u. The full paths go along as
// item data, which the activated handler reads.
void RKFTPBrowserController::updatePathPopUp()
{
    mFilePathPopUp->clear();
    const QString home = homeFolder();
    QString folder = currentFolder();
    // Deepest first, up to the home folder, which is the last item.
    while (true) {
        const QString title = folder == QLatin1String("/") ? folder : folder.section(u'/', -1);
        mFilePathPopUp->addItem(title.isEmpty() ? folder : title, folder);
        // The walk ends at home, at the root, or at once for a folder outside home, which then
        // gets a single entry.
        if (folder == home || folder == QLatin1String("/") || !folder.startsWith(home))
            break;
        folder = parentOf(folder);
    }
}

// Slashes go before the length is measured, so they do not count toward the limit: "a/b" becomes
// "ab" with slashes set. Both out pointers may be null.
QString RKFTPBrowserController::cleanedFolderName(const QString &typed, bool *cut, bool *slashes)
{
    QString name = typed;
    if (slashes)
        *slashes = name.contains(u'/');
    name.remove(u'/');
    if (cut)
        *cut = name.size() >= kMaximumFolderName;
    if (name.size() >= kMaximumFolderName)
        name.truncate(kMaximumFolderName);
    return name;
}

// open returns at once and the panel deletes itself on closing, so the outcome is handled entirely
// in the connected lambdas.
void RKFTPBrowserController::createNewFolder()
{
    auto *panel = new QDialog(mBrowserPanel);
    panel->setObjectName(QStringLiteral("AddFileNamePanel"));
    panel->setWindowTitle(text("FTP_BROWSER_NEW_FOLDER"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(panel);
    auto *field = new QLineEdit(text("Default New folder name"));
    field->setObjectName(QStringLiteral("NewFolderName"));
    field->selectAll();
    layout->addWidget(field);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QPushButton *confirm = buttons->button(QDialogButtonBox::Ok);
    // setText does not emit textEdited, so writing the cleaned name back does not call this
    // handler again.
    connect(field, &QLineEdit::textEdited, panel, [field, confirm](const QString &typed) {
        bool cut = false, slashes = false;
        const QString name = cleanedFolderName(typed, &cut, &slashes);
        if (name != typed)
            field->setText(name);
        if (slashes)
            QApplication::beep();
        confirm->setEnabled(!name.isEmpty() && !cut);
        if (cut) {
            RKErrorPresenter::sharedPresenter()->present(
                {text("Invalid File Name Error Title"), text("Invalid File Name Error Message")},
                field->window());
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, panel, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, panel, [this, panel, field] {
        if (sendNewFolderName(field->text()))
            panel->accept();
        else
            QApplication::beep();
    });
    panel->setWindowModality(Qt::WindowModal);
    panel->open();
}

// Duplicates are found among the rows on display, files included, with upper and lower case kept
// apart.
bool RKFTPBrowserController::sendNewFolderName(const QString &name)
{
    if (!mDatasource || name.isEmpty())
        return false;
    if (QStandardItem *shown = itemFor(currentFolder()))
        for (int row = 0; row < shown->rowCount(); ++row)
            if (shown->child(row)->text() == name)
                return false;
    // Kept until a listing of this parent arrives and the browser can enter the new folder. The
    // parent is fixed now because the person may move elsewhere in between.
    mNewFolderNameToCreate = name;
    mNewFolderParent = currentFolder();
    setBusy(true);
    mDatasource->createFolder(name, mNewFolderParent);
    return true;
}

void RKFTPBrowserController::didErrorOccured(const platform::Error &error, RKAccount *)
{
    mProceedAfterAuthentication = false;
    // The pending name tells which request failed, so it is read before it is cleared; it decides
    // the wording of the message below.
    const bool creating = !mNewFolderNameToCreate.isEmpty();
    mNewFolderNameToCreate.clear();
    setBusy(false);
    // An error that arrives while an alert is open still ends the busy state but brings up no
    // second alert.
    if (mbIsAlertDisplayed || !mDatasource)
        return;
    QString message, title;
    RKErrorUtility::setErrorMessage(message, title, error, mDatasource->siteId(),
                                    creating ? kCreateDirectoryRequest : kChangeDirectoryRequest);
    RKQuestion alert;
    alert.objectName = QStringLiteral("FTPBrowserError");
    alert.windowTitle = title;
    alert.title = message;
    alert.window = mBrowserPanel;
    mbIsAlertDisplayed = true;
    RKErrorPresenter::sharedPresenter()->ask(alert, [this](const RKAnswer &) { mbIsAlertDisplayed = false; });
}

// The destination is added while mDatasource is still set, since cleanupBrowser empties it.
void RKFTPBrowserController::selectPath()
{
    if (mDatasource)
        mDatasource->addDestination(currentFolder());
    cleanupBrowser();
}

void RKFTPBrowserController::cancelBrowserView()
{
    if (mDatasource)
        mDatasource->addDestination({});
    cleanupBrowser();
}

// The member is emptied first, so the rejected handler finds nothing to cancel, while the local
// pointer keeps the account alive. The delegate is cleared before the flush, so nothing the flush
// sets off reaches a browser being taken down.
void RKFTPBrowserController::cleanupBrowser()
{
    const std::shared_ptr<RKFileTransferAccount> account = std::exchange(mDatasource, nullptr);
    if (account) {
        account->setBrowserDelegate(nullptr);
        account->flushFileFetchRequests();
    }
    mNewFolderNameToCreate.clear();
    mModel->clear();
    mItems.clear();
    mFilePathPopUp->clear();
    setBusy(false);
    mBrowserPanel->hide();
}
