/*
 * Builds the part of a publish sheet where the destination is chosen, for Evernote and the
 * services that share its layout, and registers a factory for each. The widgets must exist before
 * the account details are loaded; loading then starts a fetch of the containers, and its answer
 * fills the pop-up or reports the error. Meanwhile the delegate is told that preprocessing has
 * started or terminated, which turns Publish off or on. When publishing, getAlbumDetails reads the
 * choice back. The Dropbox sheet adds a browser of images whose removals and moves rewrite the
 * sheet's items.
 */
#include "NetworkInteraction/RKEvernoteCustomPublishUIController.h"

#include "NetworkInteraction/RKPluginAccount.h"
#include "NetworkInteraction/RKPublishController.h"
#include "NetworkInteraction/RKPublishImageBrowser.h"
#include "NetworkInteraction/RKPublishUtility.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/Localization.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

Q_DECLARE_LOGGING_CATEGORY(lcPublish)

namespace {

QString text(const char *key)
{
    return platform::localized(QString::fromLatin1(key));
}

void logOrderOf(const QList<QVariantMap> &items)
{
    QStringList names;
    for (const QVariantMap &item : items)
        names.append(item.value(kPublishImageName).toString());
    qCInfo(lcPublish).noquote() << "publish items in order:" << names.join(QStringLiteral(", "));
}

} // namespace

// Each factory makes a new sheet per call and hands its ownership to the caller.
void ravikRegisterEvernoteCustomPublishUIController()
{
    RKCommonPublishUIController::registerSheetForSite(kEverNoteSiteid, [] {
        // The widgets are made after construction, so canCreateContainer() is asked of a complete
        // object.
        auto sheet = std::make_unique<RKEvernoteCustomPublishUIController>();
        sheet->loadDestinationViews();
        return std::unique_ptr<RKCommonPublishUIController>(std::move(sheet));
    });
    RKCommonPublishUIController::registerSheetForSite(kTumblrSiteId, [] {
        return std::unique_ptr<RKCommonPublishUIController>(new RKTumblrCustomPublishUIController);
    });
    RKCommonPublishUIController::registerSheetForSite(kDropboxSiteID, [] {
        return std::unique_ptr<RKCommonPublishUIController>(new RKDropboxCustomPublishUIController);
    });
    RKCommonPublishUIController::registerSheetForSite(kGoogleDriveSiteId, [] {
        return std::unique_ptr<RKCommonPublishUIController>(new RKGoogleDriveCustomPublishUIController);
    });
}

RKEvernoteCustomPublishUIController::RKEvernoteCustomPublishUIController()
    : RKCommonPublishUIController(Fields{false, false})
{
}

// Makes the widgets the other methods use without checking them for null, so it has to run before
// them.
void RKEvernoteCustomPublishUIController::loadDestinationViews()
{
    // The pop-up doubles as the sign that the views exist; a second call would add everything
    // twice.
    if (mNotebookPopUp)
        return;
    auto *header = new QLabel(view());
    header->setObjectName(QStringLiteral("PluginSheetAccountLabel"));
    mEvernoteAccountLabel = header;
    siteHeaderLayout()->addWidget(header);

    auto *box = new QWidget(view());
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    mUploadToNote = new QButtonGroup(box);
    auto *existing = new QRadioButton(text("PLUGIN_SHEET_EXISTING_CONTAINER"), box);
    existing->setObjectName(QStringLiteral("ExistingContainerChoice"));
    // The button's id, 1 for an existing container and 0 for a new one, is what checkedId() and
    // the click handler work with.
    mUploadToNote->addButton(existing, 1);
    mNotebookPopUp = new QComboBox(box);
    mNotebookPopUp->setObjectName(QStringLiteral("ContainerPopUp"));
    mAlbumFetchingProgressIndicator = new QProgressBar(box);
    // An empty range makes Qt show a busy bar without a percentage, as the length of the fetch is
    // unknown.
    mAlbumFetchingProgressIndicator->setRange(0, 0);
    mAlbumFetchingProgressIndicator->setMaximumWidth(60);
    mAlbumFetchingProgressIndicator->hide();
    grid->addWidget(existing, 0, 0);
    grid->addWidget(mNotebookPopUp, 0, 1);
    grid->addWidget(mAlbumFetchingProgressIndicator, 0, 2);
    // Made even when the service cannot create containers, so later code can use the field without
    // a null check.
    mCreateNewNoteWithName = new QLineEdit(box);
    mCreateNewNoteWithName->setObjectName(QStringLiteral("NewContainerField"));
    if (canCreateContainer()) {
        auto *create = new QRadioButton(text("PLUGIN_SHEET_NEW_CONTAINER"), box);
        create->setObjectName(QStringLiteral("NewContainerChoice"));
        mUploadToNote->addButton(create, 0);
        grid->addWidget(create, 1, 0);
        grid->addWidget(mCreateNewNoteWithName, 1, 1);
        // The name follows its choice for the keys, as it does on the screen.
        QWidget::setTabOrder(create, mCreateNewNoteWithName);
    } else {
        // No button has id 0 in this case, so button(0) may be used only where
        // canCreateContainer() holds.
        mCreateNewNoteWithName->hide();
    }
    destinationLayout()->addWidget(box);
    existing->setChecked(true);
    mCreateNewNoteWithName->setReadOnly(true);
    mCreateNewNoteWithName->setEnabled(false);
    // idClicked answers a person's click and not setChecked(), so code that checks a button itself
    // must also update the fields, as didEndWithInfo does.
    QObject::connect(mUploadToNote, &QButtonGroup::idClicked, this,
                     [this](int tag) { selectNewOrExistingNotebook(tag); });
}

void RKEvernoteCustomPublishUIController::loadAccountDetails()
{
    const std::shared_ptr<RKAccount> account = activeAccount();
    if (!account)
        return;
    const QString name = account->accountName();
    mEvernoteAccountLabel->setText(
        name.isEmpty() ? RKPublishUtility::defaultAccountNameForSite(account->siteId()) : name);
    // The busy state is set before the fetch starts, so an answer that arrives at once is not
    // overwritten by it.
    showProgress(true);
    if (delegate())
        delegate()->preprocessingStarted();
    // The answer comes back through didEndWithInfo or didErrorOccured.
    if (auto *plugin = dynamic_cast<RKPluginAccount *>(account.get()))
        plugin->fetchNoteListWithDelegate(this);
}

// The pop-up is usable only when no fetch is running and the new container is not the one chosen.
void RKEvernoteCustomPublishUIController::showProgress(bool busy)
{
    mFetching = busy;
    mNotebookPopUp->setEnabled(!busy && mUploadToNote->checkedId() != 0);
    mAlbumFetchingProgressIndicator->setVisible(busy);
}

// Neither argument is used: the containers are read from the active account.
void RKEvernoteCustomPublishUIController::didEndWithInfo(const QVariantMap &, RKAccount *)
{
    showProgress(false);
    // Cleared so that a repeated fetch does not double the rows. Rows keep the order of the
    // categories, which getAlbumDetails relies on to find a container by its row.
    mNotebookPopUp->clear();
    const QVariantList containers = activeAccount() ? activeAccount()->getCategories() : QVariantList();
    for (const QVariant &container : containers)
        mNotebookPopUp->addItem(container.toMap().value(albumKey()).toString());
    // With no container to pick, the sheet switches to creating one and suggests a name.
    if (containers.isEmpty() && canCreateContainer()) {
        mUploadToNote->button(0)->setChecked(true);
        mNotebookPopUp->setEnabled(false);
        // Comes before the text is set, so that the change of text is already listened to.
        updateUIForTextChange(true);
        mCreateNewNoteWithName->setText(QStringLiteral("Ravik"));
    }
    // Nothing to publish to (a service that makes no containers, with none): Publish stays off.
    if (containers.isEmpty() && !canCreateContainer())
        return;
    if (delegate())
        delegate()->preprocessingTerminated();
}

// Ends the busy state before the error is passed on, so the sheet is usable again; without an
// account the site is left empty.
void RKEvernoteCustomPublishUIController::didErrorOccured(const platform::Error &error, RKAccount *)
{
    showProgress(false);
    if (delegate())
        delegate()->preprocessingTerminated();
    failedWithError(error, activeAccount() ? activeAccount()->siteId() : QString());
}

void RKEvernoteCustomPublishUIController::selectNewOrExistingNotebook(int tag)
{
    if (tag != 0) {
        // Publish follows the pop-up: while fetching, or with no rows, it is off; with three rows
        // and the fetch done, it is on.
        const bool any = mNotebookPopUp->count() > 0;
        mNotebookPopUp->setEnabled(any && !mFetching);
        if (delegate()) {
            if (any && !mFetching)
                delegate()->preprocessingTerminated();
            else
                delegate()->preprocessingStarted();
        }
        updateUIForTextChange(false);
        return;
    }
    mNotebookPopUp->setEnabled(false);
    updateUIForTextChange(true);
    // Called by hand because choosing the button does not change the text, and Publish must still
    // match a name that is empty or already typed.
    textDidChange();
}

void RKEvernoteCustomPublishUIController::updateUIForTextChange(bool on)
{
    mCreateNewNoteWithName->setReadOnly(!on);
    mCreateNewNoteWithName->setEnabled(on);
    // Drops the earlier connection first, so that switching on twice does not make each keystroke
    // count twice.
    QObject::disconnect(mCreateNewNoteWithName, &QLineEdit::textChanged, this, nullptr);
    if (on)
        QObject::connect(mCreateNewNoteWithName, &QLineEdit::textChanged, this, [this] { textDidChange(); });
}

// Publish is on exactly while the name has text, provided there is a delegate to tell.
void RKEvernoteCustomPublishUIController::textDidChange()
{
    if (!delegate())
        return;
    if (mCreateNewNoteWithName->text().isEmpty())
        delegate()->preprocessingStarted();
    else
        delegate()->preprocessingTerminated();
}

// For a new container the result holds the typed name and fetch type 0; for an existing one, the
// account's whole entry and type 1.
QVariantMap RKEvernoteCustomPublishUIController::getAlbumDetails()
{
    const QVariantList containers = activeAccount() ? activeAccount()->getCategories() : QVariantList();
    if (mUploadToNote->checkedId() == 0)
        return {{albumKey(), mCreateNewNoteWithName->text()}, {kAlbumFetchType, 0}};
    // An empty pop-up has index -1; the range check then yields a map with the fetch type alone.
    const int index = mNotebookPopUp->currentIndex();
    QVariantMap container =
        index >= 0 && index < containers.size() ? containers.at(index).toMap() : QVariantMap();
    container.insert(kAlbumFetchType, 1);
    return container;
}

// The choice between new and existing is not consulted: the selected blog is always sent with type
// 1.
QVariantMap RKTumblrCustomPublishUIController::getAlbumDetails()
{
    const QVariantList blogs = activeAccount() ? activeAccount()->getCategories() : QVariantList();
    const int index = notebookPopUp()->currentIndex();
    QVariantMap blog = index >= 0 && index < blogs.size() ? blogs.at(index).toMap() : QVariantMap();
    blog.insert(kAlbumFetchType, 1);
    return blog;
}

RKDropboxCustomPublishUIController::RKDropboxCustomPublishUIController()
{
    // Runs first so that the browser added below lands under the container choice.
    loadDestinationViews();
    // The browser keeps no items of its own here: it reads them through the first callback and
    // reports removals and moves through the others.
    mBrowserView = new RKPublishImageBrowser(
        {[this]() -> const QList<QVariantMap> & { return publishItems(); },
         [this](const QList<int> &indexes) { imageBrowserRemoveItemsAtIndexes(indexes); },
         [this](const QList<int> &indexes, int destination) {
             imageBrowserMoveItemsAtIndexes(indexes, destination);
         }},
        view());
    // One row of cells shown whole.
    mBrowserView->setMinimumHeight(185);
    destinationLayout()->addWidget(mBrowserView);
}

void RKDropboxCustomPublishUIController::loadAccountDetails()
{
    RKEvernoteCustomPublishUIController::loadAccountDetails();
    mBrowserView->setCellSize(QSize(157, 157));
    // Comes after the cell size is set, so the cells are laid out at that size.
    mBrowserView->reloadData();
}

void RKDropboxCustomPublishUIController::imageBrowserRemoveItemsAtIndexes(const QList<int> &indexes)
{
    // The fields' edits go into their items first.
    QList<QVariantMap> items = getPublishImageList();
    QList<int> rows = indexes;
    // Removing from the highest row down keeps the lower row numbers valid. Indexes 1, 3, 1 become
    // 3, 1, 1 and then 3, 1; without dropping the repeat, a second item would go from row 1.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : rows)
        if (row >= 0 && row < items.size())
            items.removeAt(row);
    setPublishItems(items);
    selectFirstItem();
    logOrderOf(items);
    // Nothing left to publish: Publish is off.
    if (items.isEmpty() && delegate())
        delegate()->preprocessingStarted();
}

// The sheet's edits are collected first, as for a removal, so that they move along with their
// items.
bool RKDropboxCustomPublishUIController::imageBrowserMoveItemsAtIndexes(const QList<int> &indexes,
                                                                        int destination)
{
    QList<QVariantMap> items = getPublishImageList();
    RKPublishImageBrowser::moveItems(items, indexes, destination);
    setPublishItems(items);
    selectFirstItem();
    logOrderOf(items);
    return true;
}

void RKDropboxCustomPublishUIController::selectFirstItem()
{
    // An empty table has no first row to select.
    if (publishItems().isEmpty())
        return;
    QItemSelectionModel *selection = photoListTableView()->selectionModel();
    const QModelIndex first = photoListTableView()->model()->index(0, 0);
    selection->select(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Moves the keyboard's current row without touching the selection just made.
    selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}
