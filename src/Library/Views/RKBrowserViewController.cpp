/*
 * Runs the browser of one library collection, keeping the shown rows, the selection, the active
 * document and the pin in step with each other and with the library. Library notifications come in
 * through the observers that loadBrowser sets, move to the main thread and end in a reload or
 * synchronization of the model, a restored selection and a new file count. A selection change runs
 * selectionDidChange, which hands the first selected document to setActiveDocument, and from there
 * it reaches the engine and the main window. Deletions, duplications and remembered selections go
 * by document key, because row numbers shift when the model changes.
 */
#include "Library/Views/RKBrowserViewController.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Engine/RKEngine.h"
#include "Engine/RKPasteboard.h"
#include "Library/RKCollection.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKLibraryNotifications.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/Views/RKBrowserModel.h"
#include "Library/Views/RKBrowserProgress.h"
#include "Library/Views/RKOrganizeErrorHandler.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Editor/RKMainUIControllerProtocol.h"
#include "UI/RKErrorHandler.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {

platform::NotificationCenter &center()
{
    return platform::NotificationCenter::defaultCenter();
}

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

// Selection changes the controller makes itself are not the user's: it says what follows them.
class SelectingItems {
public:
    // Keeps the flag's earlier value and puts it back on destruction, so guards can nest:
    // setSelectionRows called under an outer guard leaves the flag true when it returns.
    explicit SelectingItems(bool &flag) : mFlag(flag), mWas(flag) { mFlag = true; }
    ~SelectingItems() { mFlag = mWas; }

private:
    bool &mFlag;
    bool mWas;
};

// Compared with the code of a failed save in errorWhileSavingDocument, where it picks sheet code
// -1 instead of -2.
constexpr int kDiskFullCode = -34;

} // namespace

RKBrowserViewController::RKBrowserViewController(RKOrganizerHandler *organizer, QObject *parent)
    : QObject(parent), mOrganizer(organizer), mModel(new RKBrowserModel(organizer, this)),
      mSelection(new QItemSelectionModel(mModel, this))
{
    // Maps a collection key to the key of the document last selected in it.
    // loadDataForSelectedCollection reads and updates it, and saveDataToUserDefaults writes it
    // back.
    mSelectedDocumentKeys = defaults().objectForKey(kSelectedDocumentList).toMap();
    // What a drag of the rows hands to other programs, whichever form shows them.
    mModel->setDragExporter([this](const QList<int> &rows) { return arrayOfExportedDocsForIndexes(rows); });
    // These callbacks capture this without a guard. The model is a child of the controller and is
    // destroyed along with it.
    mModel->setTiffExporter([this](int row) { return imageDataAtIndex(row); });
    mModel->setFilePromise({[this](int row) { return promisedFileName(row); },
                            [this](const QList<int> &rows, const QString &folder, const QString &name) {
                                return keepPromisedFiles(rows, folder, name);
                            }});
    // Changes made under a SelectingItems guard are skipped here, so code that selects rows itself
    // must call selectionDidChange when the active document has to follow.
    connect(mSelection, &QItemSelectionModel::selectionChanged, this, [this] {
        if (!mSelectingItems)
            selectionDidChange();
    });
}

RKBrowserViewController::~RKBrowserViewController()
{
    // Drops the observers registered with this as their owner. Work already queued for the main
    // thread is covered separately, by the QPointer each handler checks.
    center().removeObserver(this);
}

QWidget *RKBrowserViewController::mainWindow() const
{
    // Null until a main UI controller is set, so sheets may be put up without a parent window.
    return mMainUIController ? mMainUIController->applicationWindow() : nullptr;
}

RKBrowserProgress *RKBrowserViewController::progress() const
{
    // Created on first use and then kept. The window is the one known at that moment, since
    // mainWindow() is read once here.
    if (!mProgress) {
        // The progress object needs a non-const parent and later calls endRunOfProgress, which
        // changes the controller, hence the cast in a const getter.
        auto *self = const_cast<RKBrowserViewController *>(this);
        mProgress = new RKBrowserProgress(mOrganizer, mainWindow(), self);
        mProgress->setRunEnded([self](int firstError, const QVariantMap &lastReport) {
            self->endRunOfProgress(firstError, lastReport);
        });
    }
    return mProgress;
}

// Which collection is shown

QString RKBrowserViewController::collectionKey() const
{
    return mModel->collectionKey();
}

void RKBrowserViewController::setCollectionKey(const QString &key)
{
    // Replacing the rows can change the selection. The guard keeps that from running
    // selectionDidChange halfway, and the caller settles the selection afterwards.
    SelectingItems selecting(mSelectingItems);
    // Looks at the new key's own type only: the trash itself turns editing off, while a collection
    // whose parent is the trash does not.
    mModel->setEditable(typeForKey(key) != RKCollection::kTrash);
    mModel->setCollectionKey(key);
}

int RKBrowserViewController::typeForKey(const QString &key) const
{
    // Gives 0 for an empty key or without an organizer, so callers can compare the result with a
    // collection type without checking first.
    return key.isEmpty() || !mOrganizer ? 0 : int(mOrganizer->collectionTypeForKey(key));
}

int RKBrowserViewController::collectionType() const
{
    return typeForKey(collectionKey());
}

int RKBrowserViewController::parentCollectionType() const
{
    if (!mOrganizer || collectionKey().isEmpty())
        return 0;
    // A collection without a parent yields an empty parent key, which typeForKey turns into 0.
    return typeForKey(mOrganizer->parentCollectionKeyForCollectionKey(collectionKey()));
}

bool RKBrowserViewController::isTrashShown() const
{
    // True for the trash and for a collection directly inside it. Only one level of parent is
    // looked at.
    return collectionType() == RKCollection::kTrash || parentCollectionType() == RKCollection::kTrash;
}

int RKBrowserViewController::numberOfDocuments() const
{
    return mModel->rowCount();
}

std::shared_ptr<RKDocument> RKBrowserViewController::documentAtIndex(int row) const
{
    return mModel->keptDocumentAt(row);
}

bool RKBrowserViewController::documentPinned() const
{
    return RKEngine::sharedEngine()->documentPinned();
}

void RKBrowserViewController::reloadData()
{
    // A reload may drop the selection, and without the guard that would unload the active document
    // before the caller has selected a row again.
    SelectingItems selecting(mSelectingItems);
    mModel->reloadData();
}

QList<int> RKBrowserViewController::selectionIndexes() const
{
    QList<int> rows;
    for (const QModelIndex &index : mSelection->selectedIndexes())
        rows.append(index.row());
    // The selection model gives its indexes in no set order. Callers take first() as the topmost
    // selected row, which holds only after this sort.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void RKBrowserViewController::setSelectionRows(const QList<int> &rows)
{
    SelectingItems selecting(mSelectingItems);
    // Gathers the rows into one selection and applies it in a single step, replacing the old one.
    // Rows outside the model are skipped: with 3 documents, {1, 5} selects row 1 only. An empty
    // list clears the selection.
    QItemSelection selection;
    for (const int row : rows)
        if (row >= 0 && row < numberOfDocuments())
            selection.select(mModel->index(row), mModel->index(row));
    mSelection->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current index without touching the selection just made. If the first row
    // is out of range, the current index stays where it was.
    if (!rows.isEmpty() && rows.first() >= 0 && rows.first() < numberOfDocuments())
        mSelection->setCurrentIndex(mModel->index(rows.first()), QItemSelectionModel::NoUpdate);
}

void RKBrowserViewController::selectItems(const QList<int> &rows)
{
    setSelectionRows(rows);
}

// Observers

void RKBrowserViewController::observe(const QString &name,
                                      std::function<void(const platform::Notification &)> handler)
{
    // Registered under this, which is how unloadBrowser and the destructor find the observers to
    // remove.
    center().addObserver(name, nullptr, std::move(handler), this);
}

void RKBrowserViewController::loadBrowser()
{
    // A second call would register each observer again and handle each notification twice.
    // unloadBrowser resets the flag so that the browser can be loaded anew.
    if (mLoaded)
        return;
    mLoaded = true;
    // The handlers and the work they pass to the main thread hold this pointer, which becomes null
    // if the controller is destroyed before they run.
    QPointer<RKBrowserViewController> self(this);
    observe(KErrorWhileSavingDocumentNotification,
            [self, organizer = mOrganizer](const platform::Notification &notification) {
                // The first save of a new document that fails is told by whoever added it (a capture says
                // where its picture went instead).
                if (organizer && organizer->isSavingNewDocument(notification.object))
                    return;
                const QVariantMap info = notification.userInfo;
                platform::onMainThread([self, info] {
                    if (self)
                        self->errorWhileSavingDocument(info);
                });
            });
    const auto switchCollection = [self](const platform::Notification &notification) {
        // The key is read from the notification first, so the queued work carries a copy of its
        // own and doesn't depend on the notification.
        const QString key = notification.userInfo.value(kCollectionKey).toString();
        platform::onMainThread(
            [self, key] {
                if (self)
                    self->loadDataForSelectedCollection(key);
            },
            true);
    };
    observe(RKLibrarySelectionDidChangeNotification, switchCollection);
    observe(RKSearchCollectionDidCreateNotification, switchCollection);
    observe(kHistoryUpdatedNotificationKey, [self](const platform::Notification &notification) {
        const QVariantMap info = notification.userInfo;
        platform::onMainThread(
            [self, info] {
                if (self)
                    self->refreshBrowserViewInMainThreadForUserInfo(info);
            },
            true);
    });
    observe(kProgressNotification, [self](const platform::Notification &notification) {
        QVariantMap info = notification.userInfo;
        platform::onMainThread([self, info] {
            // Reports count only while the sheet is up. An operation must therefore put up its
            // sheet before it starts, as duplicateSelectedItems does, or its first reports are
            // dropped.
            if (!self || !self->progress()->isSheetVisible())
                return;
            // A pasted document joins the shown collection as its report arrives.
            if (info.value(KProgressType).toInt() == RKBrowserProgress::kPaste && self->mOrganizer)
                self->mOrganizer->addDocumentFromDefaultCollection(info.value(kDocumentKey).toString(),
                                                                   self->collectionKey());
            self->progress()->updateProgressWithInfo(info);
        });
    });
    observe(kRefreshBrowser, [self](const platform::Notification &) {
        platform::onMainThread(
            [self] {
                if (self)
                    self->refreshBrowser();
            },
            true);
    });
    observe(kCaptureCancelled, [self](const platform::Notification &) {
        platform::onMainThread([self] {
            // Consumed by the next refreshBrowser, which then leaves the selection alone.
            if (self)
                self->mCaptureCancelled = true;
        });
    });
    observe(kUnPinDocumentNotification, [self](const platform::Notification &) {
        platform::onMainThread([self] {
            if (self)
                self->updatePinWithState(kUnpinState);
        });
    });
}

void RKBrowserViewController::unloadBrowser()
{
    center().removeObserver(this);
    mLoaded = false;
}

// Switching collection

void RKBrowserViewController::loadDataForSelectedCollection(const QString &key)
{
    // Shows the collection and settles which document is selected. Passing the key already shown
    // counts as a reload that also forgets the remembered document, so the choice falls to a newly
    // added document or to the first row.
    const QString old = collectionKey();
    if (key == old) {
        if (!key.isEmpty())
            mSelectedDocumentKeys.remove(key);
        reloadData();
    } else {
        // A search collection remembers nothing and forgets nothing.
        if (typeForKey(old) != RKCollection::kSearch) {
            // Read before setCollectionKey below, because afterwards the rows belong to the new
            // collection. Only the first selected document is remembered, and an empty selection
            // erases the earlier entry.
            const QList<int> selected = selectionIndexes();
            const QString shown = selected.isEmpty() ? QString() : mModel->keyAt(selected.first());
            if (!shown.isEmpty() && !old.isEmpty())
                mSelectedDocumentKeys.insert(old, shown);
            else if (!old.isEmpty())
                mSelectedDocumentKeys.remove(old);
        }
        setCollectionKey(key);
    }

    // The row is chosen in order: a newly added document, the one remembered for this collection,
    // then row 0. Each step runs only if the one before found nothing, and -1 remains for an empty
    // collection.
    int row = -1;
    // The exchange clears the key as it is read, so a new document is preferred for one switch
    // only, even if it has no row in this collection.
    if (const QString added = std::exchange(mNewDocumentKey, QString()); !added.isEmpty())
        row = mModel->rowOfKey(added);
    const QString remembered = mSelectedDocumentKeys.value(key).toString();
    if (row < 0 && !remembered.isEmpty())
        row = mModel->rowOfKey(remembered);
    if (row < 0 && numberOfDocuments() > 0)
        row = 0;
    if (row >= 0) {
        selectItems({row});
        // selectItems works under the guard and sends no change of its own, so what follows a
        // selection is run by hand.
        selectionDidChange();
        setActiveDocument(documentAtIndex(row));
        scrollIndexToVisible();
    } else {
        // With no rows this unloads the document view, unless a document is pinned.
        selectionDidChange();
    }
    updateFileCountTo(numberOfDocuments(), int(selectionIndexes().size()));
    if (mMainUIController)
        mMainUIController->setWindowTitle();
}

void RKBrowserViewController::saveDataToUserDefaults()
{
    // Stores the active document, not the selected row, under the shown collection. With neither
    // to record, the map is still written as it stands.
    const auto active = RKEngine::sharedEngine()->getActiveDocument();
    if (!collectionKey().isEmpty() && active)
        mSelectedDocumentKeys.insert(collectionKey(), active->documentKey());
    defaults().setObject(mSelectedDocumentKeys, kSelectedDocumentList);
}

void RKBrowserViewController::updateSelection()
{
    // Keeps the map in memory when nothing has been stored, rather than replacing it with an empty
    // one.
    const QVariant stored = defaults().objectForKey(kSelectedDocumentList);
    if (stored.isValid())
        mSelectedDocumentKeys = stored.toMap();
}

// Selection and the active document

void RKBrowserViewController::selectionDidChange()
{
    // The topmost selected row decides the active document, however many are selected. With
    // nothing selected, a pinned document stays open and only the property bar is checked again;
    // an unpinned one has its view unloaded before the engine lets go of it.
    const QList<int> rows = selectionIndexes();
    if (!rows.isEmpty()) {
        setActiveDocument(documentAtIndex(rows.first()));
    } else if (!documentPinned()) {
        if (mMainUIController)
            mMainUIController->unloadDocumentView();
        RKEngine::sharedEngine()->setActiveDocument(nullptr);
        if (mMainUIController)
            mMainUIController->validatePropertyBar();
    } else if (mMainUIController) {
        mMainUIController->validatePropertyBar();
    }
    updateFileCountTo(numberOfDocuments(), int(rows.size()));
    postSelectionDidChangeNotification();
}

void RKBrowserViewController::postSelectionDidChangeNotification()
{
    // With nothing selected the user info stays empty, so observers must expect both keys to be
    // missing.
    const QList<int> rows = selectionIndexes();
    QVariantMap info;
    if (!rows.isEmpty()) {
        QVariantList selection;
        for (const int row : rows)
            selection.append(row);
        info = {{kSelectionIndexSet, selection}, {kCollectionKey, collectionKey()}};
    }
    center().post(kBrowserSelectionDidChangeNotification, this, info);
}

void RKBrowserViewController::updateFileCountTo(int total, int selected)
{
    // The selected count fills the first placeholder and the total the second. A total of 0 uses
    // the other text and ignores the selected count.
    mFileCountText = total != 0
                         ? platform::localized(QStringLiteral("FILE_SELECTED")).arg(selected).arg(total)
                         : platform::localized(QStringLiteral("NO_ITEMS"));
    emit fileCountChanged(mFileCountText);
}

void RKBrowserViewController::setActiveDocument(const std::shared_ptr<RKDocument> &document)
{
    // Handles three cases. A null document clears the engine and the view and forgets the
    // collection's remembered document. Without a pin, the document becomes the active one. With a
    // pin, a given document changes nothing but the refreshed window title.
    RKEngine *engine = RKEngine::sharedEngine();
    if (!document) {
        engine->setActiveDocument(nullptr);
        if (mMainUIController) {
            mMainUIController->unloadDocumentView();
            mMainUIController->validatePropertyBar();
        }
        mSelectedDocumentKeys.remove(collectionKey());
    } else if (!documentPinned()) {
        if (!document->isLoaded()) {
            if (mMainUIController)
                mMainUIController->setEnabledPropertiesButton(false);
            // Cancelling the earlier delay leaves one pending check when the selection moves
            // quickly. A document that loads within 0.1 seconds keeps its controls enabled,
            // because disableControls looks at the load state again.
            mDisableControls.cancel();
            mDisableControls = platform::performAfterDelay(0.1, [self = QPointer(this)] {
                if (self)
                    self->disableControls();
            });
        }
        // The document is already active, so its zoom and view are left alone and not loaded a
        // second time.
        if (engine->getActiveDocument() == document) {
            changeDocument(document);
        } else {
            // The zoom is restored before the document becomes active, and the view is loaded only
            // after the engine holds the new document.
            if (mMainUIController)
                mMainUIController->restoreZoomValueForDoc(document);
            changeDocument(document);
            if (mMainUIController)
                mMainUIController->loadDocumentView(document);
        }
    }
    if (mMainUIController)
        mMainUIController->setWindowTitle();
}

void RKBrowserViewController::changeDocument(const std::shared_ptr<RKDocument> &document)
{
    if (documentPinned())
        return;
    RKEngine *engine = RKEngine::sharedEngine();
    // The scroll position belongs to the document being left, so it has to be recorded before the
    // engine switches to the next one.
    if (engine->getActiveDocument() && mMainUIController)
        mMainUIController->updateScrollPointRatioOfActiveDocument();
    engine->setActiveDocument(document);
}

void RKBrowserViewController::disableControls()
{
    mDisableControls.cancel();
    // Asks for the document active now, which may differ from the one that started the delay. If
    // it has loaded in the meantime, nothing is disabled.
    const auto active = RKEngine::sharedEngine()->getActiveDocument();
    if ((!active || !active->isLoaded()) && mMainUIController) {
        mMainUIController->setControlState(false);
        mMainUIController->setEnabledPropertiesButton(false);
    }
}

void RKBrowserViewController::cellWasDoubleClickedAtIndex(int row)
{
    // Documents in the trash can be selected but not opened by a double click.
    if (isTrashShown())
        return;
    RKEngine *engine = RKEngine::sharedEngine();
    if (!documentPinned() && mMainUIController)
        mMainUIController->restoreZoomValueForDoc(engine->getActiveDocument());
    // The palette shows its tools.
    static const int kToolsPalette = 1;
    // The notification carries the address of the value, which is static so that the pointer stays
    // valid after this method returns.
    center().post(kPalleteUpdatedNotificationKey, &kToolsPalette);
    if (documentPinned()) {
        // The pin has to go first, since setActiveDocument ignores a new document while one is
        // pinned. Observers hear of the unpinning only after the clicked document has been made
        // active.
        updatePinWithState(kUnpinState);
        setActiveDocument(documentAtIndex(row));
        center().post(kDocumentUnPinningDidEndNotification);
    } else if (mMainUIController) {
        mMainUIController->loadDocumentView(engine->getActiveDocument());
        mMainUIController->reloadZoomValue();
    }
}

// Pin

void RKBrowserViewController::updatePinWithState(int state)
{
    const bool pin = state != kUnpinState;
    // The tag names what the button will do next, the opposite of the present state: after pinning
    // it holds kUnpinState.
    mPinButtonTag = pin ? kUnpinState : kPinState;
    const auto active = RKEngine::sharedEngine()->getActiveDocument();
    setPinned(pin, active ? active->documentKey() : QString());
    emit pinStateChanged(mPinButtonTag);
}

void RKBrowserViewController::setPinned(bool pinned, const QString &)
{
    mIsDocumentPinned = pinned;
    // documentPinned reads the engine's value and not the member, so both must be set together.
    RKEngine::sharedEngine()->setDocumentPinned(pinned);
}

// Enabling of the edit commands

bool RKBrowserViewController::shouldCutEnabled() const
{
    // Cutting removes documents from the collection, so it is refused in smart collections and in
    // the trash, and also in a collection whose parent is either.
    const int t = collectionType(), p = parentCollectionType();
    return numberOfDocuments() > 0 && t != RKCollection::kSmart && p != RKCollection::kSmart &&
           t != RKCollection::kTrash && p != RKCollection::kTrash;
}

bool RKBrowserViewController::shouldCopyEnabled() const
{
    // Looser than cutting: copying leaves the collection as it is, so smart collections allow it
    // and only the trash is ruled out.
    return numberOfDocuments() > 0 && !isTrashShown();
}

bool RKBrowserViewController::shouldDeleteEnabled() const
{
    return shouldCutEnabled();
}

bool RKBrowserViewController::shouldDuplicateEnabled() const
{
    return shouldCopyEnabled();
}

bool RKBrowserViewController::shouldPasteEnabled(int activeCollectionMediaType) const
{
    // No list of this type on the pasteboard gives an empty optional, which is not the same as an
    // empty list: an empty list passes this check and keeps the mixed type 2 below.
    const std::optional<QVariantList> copied =
        RKPasteboard::pasteboard().propertyListForType(kRavikDocumentType);
    if (!copied)
        return false;
    const int t = collectionType(), p = parentCollectionType();
    // A plain collection takes a copied list whatever its media types and whatever its parent.
    if (t == RKCollection::kPlain)
        return true;
    // The copied list is of one media type, or mixed (2) as soon as two differ.
    int listType = 2;
    // The first entry sets the type and the first different one settles it as mixed. Types 0, 0, 1
    // give 0, stay 0, then become 2 and end the loop; types 1, 1 stay 1.
    for (qsizetype index = 0; index < copied->size(); ++index) {
        const int type = copied->at(index).toMap().value(kDocumentMediaType).toInt();
        if (index == 0)
            listType = type;
        else if (type != listType) {
            listType = 2;
            break;
        }
    }
    // A collection of any media (2) takes any list, as the paste itself does.
    const bool mediaMatches =
        listType == 2 || activeCollectionMediaType == 2 || listType == activeCollectionMediaType;
    // Even with matching media, only the library and search collections remain as targets here,
    // and neither may sit under a smart collection or the trash.
    return mediaMatches && (t == RKCollection::kLibrary || t == RKCollection::kSearch) &&
           p != RKCollection::kSmart && p != RKCollection::kTrash;
}

// Deleting and duplicating

void RKBrowserViewController::deleteItemsAtIndexes(const QList<int> &rows, bool option)
{
    if (rows.isEmpty())
        return;
    // Kept for the refresh that follows the deletion, which selects the document that has moved up
    // into this row.
    mLastSelectedIndex = rows.first();
    QStringList keys;
    // Keys are taken now, while the row numbers still fit the model.
    for (const int row : rows)
        keys.append(mModel->keyAt(row));
    deleteDocumentsWithKeys(keys, option);
}

void RKBrowserViewController::deleteDocumentsWithKeys(const QStringList &keys, bool option)
{
    if (keys.isEmpty() || isTrashShown() || !mOrganizer)
        return;
    // The organizer counts in its own list, which may have moved since the browser's snapshot.
    const auto collection = mOrganizer->collectionForKey(collectionKey());
    if (!collection)
        return;
    QList<qsizetype> indices;
    for (const QString &key : keys) {
        // An empty key or a document no longer in the organizer's collection is left out, and the
        // remaining ones are still deleted. If none is found, the organizer isn't called.
        const qsizetype index = key.isEmpty() ? -1 : collection->indexOfDocumentForKey(key);
        if (index >= 0)
            indices.append(index);
    }
    if (indices.isEmpty())
        return;
    const bool smart =
        collectionType() == RKCollection::kSmart || parentCollectionType() == RKCollection::kSmart;
    // With the option set, the organizer's other delete runs in smart collections too. Without it,
    // a smart collection or one inside it ignores the request.
    if (option)
        mOrganizer->optionDeleteDocumentAtIndices(indices, collectionKey());
    else if (!smart)
        mOrganizer->deleteDocumentAtIndices(indices, collectionKey());
}

void RKBrowserViewController::deleteSelectedItems(bool option)
{
    deleteItemsAtIndexes(selectionIndexes(), option);
}

void RKBrowserViewController::duplicateSelectedItems()
{
    const QList<int> rows = selectionIndexes();
    if (rows.isEmpty() || !mOrganizer || !shouldDuplicateEnabled())
        return;
    const auto collection = mOrganizer->collectionForKey(collectionKey());
    if (!collection)
        return;
    QList<qsizetype> indices;
    // The organizer works with positions in its own list, so each row goes through its key.
    // Documents it no longer holds are skipped.
    for (const int row : rows)
        if (const qsizetype index = collection->indexOfDocumentForKey(mModel->keyAt(row)); index >= 0)
            indices.append(index);
    // The sheet must be visible before the work starts, or the observer of kProgressNotification
    // discards the reports. For three documents the range runs from 1 to 3, starting at 1.
    progress()->putUpProgressBarSheet(1, double(indices.size()), 1, RKBrowserProgress::kDuplicate);
    mOrganizer->createDuplicateDocumentFromIndexes(indices, collectionKey());
}

void RKBrowserViewController::updateTrashIcon()
{
    // Posts only when the browser has no rows left; otherwise the call does nothing.
    if (numberOfDocuments() == 0)
        center().post(kItemsAreDeletedFromTrashNotification, this);
}

// Following the library

void RKBrowserViewController::refreshBrowserViewInMainThreadForUserInfo(const QVariantMap &info)
{
    const QVariant error = info.value(kDatabaseErrorState);
    if (error.isValid() && !RKOrganizeErrorHandler::isSuccess(error.toInt())) {
        // The rows may have changed all the same: the views must not read a stale count.
        reloadData();
        putupErrorSheet(error.toInt(), kSaveErrorType);
    } else {
        // A report without a state gets -1, which matches no branch unless the redo flag is set,
        // so then only the file count and the window title are renewed.
        const int state = info.value(kDocumentUpdateState, -1).toInt();
        const QString key = info.value(kDocumentKey).toString();
        if (state == 1 || state == 3 || info.value(kRedoDocumentDelete).toBool()) {
            reloadData();
            const int count = numberOfDocuments();
            // For state 3 the last row is kept if it still exists: with 5 documents, row 2 stays 2
            // and row 5 becomes 0. Otherwise the row of the reported document is used, and one
            // that isn't shown (-1) becomes row 0.
            int row;
            if (state == 3)
                row = mLastSelectedIndex >= count && count > 0 ? 0 : mLastSelectedIndex;
            else
                row = std::max(0, mModel->rowOfKey(key));
            if (count > 0) {
                selectItems({row});
                scrollIndexToVisible();
            }
        } else if (state == 2) {
            const auto active = RKEngine::sharedEngine()->getActiveDocument();
            const QString parent =
                mOrganizer ? mOrganizer->parentCollectionKeyForCollectionKey(collectionKey()) : QString();
            // A collection with a parent is judged by the parent's contents, so a document missing
            // only from the shown child keeps its pin.
            const auto holder =
                mOrganizer ? mOrganizer->collectionForKey(parent.isEmpty() ? collectionKey() : parent)
                           : nullptr;
            // Runs before the new selection below, because a pin left on a document that is gone
            // would stop setActiveDocument from opening the next one.
            if (active && (!holder || !holder->containsDocumentKey(active->documentKey())))
                updatePinWithState(kUnpinState);
            {
                SelectingItems selecting(mSelectingItems);
                mModel->synchronize();
            }
            const int count = numberOfDocuments();
            if (count > 0) {
                // Keeps the place in the list after a removal. If row 4 of 5 was deleted, 4 remain
                // and the selection lands on row 3; if row 1 was, it stays on row 1, now the next
                // document.
                selectItems({std::min(mLastSelectedIndex, count - 1)});
                // Needed because selectItems sends no change: it makes the document now in that
                // row the active one.
                selectionDidChange();
                scrollIndexToVisible();
            }
        } else if (state == 4) {
            // The selection is carried over the reload by key, as the same documents may come back
            // in other rows. Those no longer shown drop out of the selection.
            QStringList selectedKeys;
            for (const int row : selectionIndexes())
                selectedKeys.append(mModel->keyAt(row));
            reloadData();
            QList<int> rows;
            for (const QString &selected : std::as_const(selectedKeys))
                if (const int row = mModel->rowOfKey(selected); row >= 0)
                    rows.append(row);
            selectItems(rows);
            scrollIndexToVisible();
        } else if (state == 0) {
            {
                SelectingItems selecting(mSelectingItems);
                mModel->synchronize();
            }
            // The library shows the collection of the new document next (already posted): there it is
            // the one to open. Forgotten once that has run, so that no later switch picks it.
            if (!key.isEmpty()) {
                mNewDocumentKey = key;
                QTimer::singleShot(0, this, [self = QPointer(this), key] {
                    if (self && self->mNewDocumentKey == key)
                        self->mNewDocumentKey.clear();
                });
            }
            // The new document may belong to a collection other than the shown one. It then has no
            // row, and the present selection stays.
            if (const int row = mModel->rowOfKey(key); row >= 0) {
                selectItems({row});
                scrollIndexToVisible();
            }
            // The two messages exclude each other, since failedImportsLine already includes the
            // line about missing pictures.
            if (info.value(kDocumentImportErrorState).isValid() &&
                info.value(kDocumentImportErrorState).toInt() == -3)
                putupErrorSheet(-3, kSaveErrorType, failedImportsLine());
            else if (const QString pictureless = picturelessImportsLine(); !pictureless.isEmpty())
                // Everything came in, but a package's picture did not come with it. Told once the
                // report of the batch has been taken, as the alert waits for its button.
                QTimer::singleShot(0, this, [self = QPointer(this), pictureless] {
                    if (self)
                        RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
                            platform::localized(QStringLiteral("Picture missing title")), pictureless,
                            platform::localized(QStringLiteral("OK")), {}, {}, self->mainWindow());
                });
        }
    }
    updateFileCountTo(numberOfDocuments(), int(selectionIndexes().size()));
    if (mMainUIController)
        mMainUIController->setWindowTitle();
}

void RKBrowserViewController::refreshBrowser()
{
    reloadData();
    // After a cancelled capture the rows are reloaded without selecting the active document or
    // scrolling to it. The flag is cleared, so this holds for one refresh.
    if (!mCaptureCancelled) {
        const auto active = RKEngine::sharedEngine()->getActiveDocument();
        if (const int row = active ? mModel->rowOfKey(active->documentKey()) : -1; row >= 0)
            selectItems({row});
        scrollIndexToVisible();
    } else {
        mCaptureCancelled = false;
    }
    updateFileCountTo(numberOfDocuments(), int(selectionIndexes().size()));
}

void RKBrowserViewController::endRunOfProgress(int firstError, const QVariantMap &lastReport)
{
    // A failure in the run ends here with its sheet, and the last reported document isn't opened
    // even if it came through.
    if (!RKOrganizeErrorHandler::isSuccess(firstError)) {
        putupErrorSheet(firstError, kSaveErrorType);
        return;
    }
    const QString key = lastReport.value(kDocumentKey).toString();
    if (!key.isEmpty() && mOrganizer) {
        // Looked up through the organizer rather than the rows, so the document can be opened even
        // if the shown collection doesn't hold it.
        if (const auto documents = mOrganizer->documentsForKeys({key}); !documents.isEmpty())
            setActiveDocument(documents.first());
    }
    scrollIndexToVisible();
}

// Failures

void RKBrowserViewController::errorWhileSavingDocument(const QVariantMap &info)
{
    // Saves can fail repeatedly while a sheet is up. Further failures are dropped until
    // didEndErrorSheetWithReturnCode clears the flag.
    if (mErrorSheetIsVisible)
        return;
    mErrorSheetIsVisible = true;
    const auto error = info.value(KErrorWhileSavingDocumentNotification).value<platform::Error>();
    putupErrorSheet(error.code() == kDiskFullCode ? -1 : -2, kSaveErrorType);
}

void RKBrowserViewController::didEndErrorSheetWithReturnCode(int, int)
{
    // Sheets put up by putupErrorSheet end here whatever their cause, so the flag is cleared after
    // an import or database error as well.
    mErrorSheetIsVisible = false;
}

void RKBrowserViewController::putupErrorSheet(int code, int type, const QString &detail)
{
    RKOrganizeErrorHandler::sharedOrganizerErrorHandler()->putupErrorSheetWithErrorCode(
        code, mainWindow(), type,
        [self = QPointer(this)](int returnCode, int errorType) {
            // The sheet can outlast the controller, so its end is passed on only if the controller
            // still exists.
            if (self)
                self->didEndErrorSheetWithReturnCode(returnCode, errorType);
        },
        detail);
}

QString RKBrowserViewController::failedImportsLine() const
{
    // Builds up to two lines, the failed files and then the packages without their picture. With
    // neither, the result is empty and the sheet gets no detail.
    QStringList lines;
    const QStringList names = mOrganizer ? mOrganizer->failedImportNames() : QStringList();
    if (!names.isEmpty())
        lines.append(
            platform::localized(QStringLiteral("Import error files")).arg(names.join(QStringLiteral(", "))));
    if (const QString pictureless = picturelessImportsLine(); !pictureless.isEmpty())
        lines.append(pictureless);
    return lines.join(u'\n');
}

QString RKBrowserViewController::picturelessImportsLine() const
{
    const QStringList names = mOrganizer ? mOrganizer->picturelessImportNames() : QStringList();
    // Empty when no picture is missing, which callers test to decide whether there is something to
    // tell.
    if (names.isEmpty())
        return {};
    return platform::localized(QStringLiteral("Picture missing message"))
        .arg(names.join(QStringLiteral(", ")));
}
