// The organizer's deletions: from a collection, into and out of the trash, for good, and their undo.

#include "Library/RKOrganizerHandler.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKDocumentLoadRequest.h"
#include "Document/RKPackageFiles.h"
#include "Engine/RKUndoManager.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKSmartCollection.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUuid>
#include <algorithm>

// Deletes documents according to the type of the collection they are deleted from: a plain
// collection drops the key, the library marks the row as in the trash, the trash destroys row and
// package, and a search passes the call on to its parent. The index calls turn indexes into keys
// and act key by key, then register a single undo action and post the notifications; undo and redo
// work on keys alone. The optionDelete calls mark the row as in the trash whatever the collection.
// For a deletion for good the order is fixed: collect the document objects, delete the rows, then
// call destroyPackages.
Q_DECLARE_LOGGING_CATEGORY(lcOrganizer)

namespace {

platform::NotificationCenter &center()
{
    return platform::NotificationCenter::defaultCenter();
}

// Removes a package so that no half-removed package is ever left where the library looks: it is first
// renamed out of the way (one step), then emptied.
bool removePackage(const QString &path)
{
    // A missing package answers false, the same as a failed removal, so destroyPackages logs both.
    if (!QFileInfo::exists(path))
        return false;
    const QFileInfo info(path);
    // The new name stays in the same folder, so the rename moves no data. A package Lib/A becomes
    // Lib/.removing- followed by 32 hex digits, and the random part keeps it from meeting a
    // leftover of an earlier removal.
    const QString doomed =
        info.absolutePath() + QStringLiteral("/.removing-") + QUuid::createUuid().toString(QUuid::Id128);
    // If the rename is refused, the package is emptied where it stands: the removal is still
    // tried, but without the single step that hides it first.
    if (!QDir().rename(path, doomed))
        return QDir(path).removeRecursively();
    return QDir(doomed).removeRecursively();
}

} // namespace

// Looks only among the documents already built and never builds one, so null means "not kept", not
// "no such document". The shared pointer is copied under the lock, which keeps the document alive
// for the caller even if destroyPackages drops it from the list a moment later.
std::shared_ptr<RKDocument> RKOrganizerHandler::cachedDocument(const QString &key) const
{
    std::lock_guard guard(mLock);
    const auto found = mDocumentList.find(key);
    return found == mDocumentList.end() ? nullptr : found->second;
}

// Requests are matched by document object, not by key, so a second object built for the same key
// keeps its own request. Null is accepted, which lets callers pass the result of cachedDocument
// unchecked.
void RKOrganizerHandler::cancelPendingLoad(const std::shared_ptr<RKDocument> &document)
{
    if (!document)
        return;
    std::lock_guard guard(mLock);
    mDocumentsPendingForLoad.removeIf([&](const std::shared_ptr<RKDocumentLoadRequest> &request) {
        if (request->document() != document)
            return false;
        request->cancelRequest();
        return true;
    });
}

// Tells whether a deletion in this collection is permanent; the delete calls register no undo when
// it is. A search counts only if its direct parent is the trash, because just one level is looked
// up.
bool RKOrganizerHandler::isTrashOrSearchInTrash(const QString &collectionKey) const
{
    const int32_t type = collectionTypeForKey(collectionKey);
    if (type == RKCollection::kTrash)
        return true;
    return type == RKCollection::kSearch &&
           collectionTypeForKey(parentCollectionKeyForCollectionKey(collectionKey)) == RKCollection::kTrash;
}

// Deletions send 2 as the update state, while the undo methods post 1 under the same key, so an
// observer can tell the two apart. Only deleteDocumentAtIndices also asks for a new selection.
void RKOrganizerHandler::postDeletion(bool alsoSelection, int errorState)
{
    const QVariantMap info{{kDocumentUpdateState, 2},
                           {kRedoDocumentDelete, mOrganizerUndoManager->isRedoing()},
                           {kDatabaseErrorState, errorState}};
    center().post(kHistoryUpdatedNotificationKey, this, info);
    if (alsoSelection)
        center().post(kSelectionNeedsToBeChanged, this, info);
}

// Delete in a collection

int RKOrganizerHandler::deleteDocumentAtIndices(const QList<qsizetype> &indices, const QString &collectionKey)
{
    QList<qsizetype> sorted = indices;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    // After the sort equal indexes are neighbours, so repeats fall out: {2, 5, 2} becomes {5, 2}.
    // Left in, the second 2 would delete the document that had just moved up into that place.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    const auto collection = collectionForKey(collectionKey);
    // From the highest index down, so each deletion leaves the lower indexes in place.
    int firstFailure = kResultDone;
    QStringList deleted;
    for (const qsizetype index : std::as_const(sorted)) {
        // The key has to be read before the deletion, since afterwards the index may stand for
        // another document.
        const QString key = collection ? collection->documentKeyAtIndex(index) : QString();
        const int code = deleteDocumentAtIndex(index, collectionKey);
        // A failure does not stop the loop. firstFailure starts as a success and is replaced only
        // while it still is one, so with the results 101, 21, 101, 5 the caller gets 21 and the
        // undo covers the first and third documents.
        if (isSuccess(code) && !key.isEmpty())
            deleted.append(key);
        else if (isSuccess(firstFailure))
            firstFailure = code;
    }
    // A deletion in the trash, or in a search over it, is permanent: there is nothing to undo.
    if (!isTrashOrSearchInTrash(collectionKey) && !deleted.isEmpty()) {
        // The action holds keys rather than indexes, because the indexes have shifted by the time
        // it runs.
        mOrganizerUndoManager->registerUndo(
            this, [this, deleted, collectionKey] { undoDeleteDocumentForKeys(deleted, collectionKey); });
    }
    postDeletion(true, firstFailure);
    return firstFailure;
}

int RKOrganizerHandler::deleteDocumentAtIndex(qsizetype index, const QString &collectionKey)
{
    const auto collection = collectionForKey(collectionKey);
    const QString key = collection ? collection->documentKeyAtIndex(index) : QString();
    return key.isEmpty() ? int(RKDatabaseInterface::kResultMisuse) : deleteDocumentForKey(key, collectionKey);
}

int RKOrganizerHandler::deleteDocumentForKey(const QString &key, const QString &collectionKey)
{
    const auto collection = collectionForKey(collectionKey);
    if (!collection)
        return RKDatabaseInterface::kResultMisuse;
    // Fetched before the switch because the trash branch deletes the row, and destroyPackages
    // still needs the object for its package path and name.
    const auto document = documentForKey(key);
    switch (collection->collectionType()) {
    case RKCollection::kSearch: {
        // The key leaves the search's own list, then the call repeats on the parent, whose type
        // decides the outcome: under the library the document goes to the trash, under the trash
        // it is destroyed, under a plain collection it only loses its membership.
        collection->deleteDocumentForKeys({key});
        const int code = deleteDocumentForKey(key, collection->parentCollectionKey());
        if (!isSuccess(code))
            return code;
        break;
    }
    case RKCollection::kLibrary: {
        // The row is written first and the flag in memory follows only on 101, so a failed write
        // leaves the document object as it was.
        const int code = database()->writeDocumentState(true, key);
        if (code != kResultDone)
            return code;
        if (document)
            document->setDocumentIsInTrash(true);
        break;
    }
    case RKCollection::kTrash: {
        // The row goes first: a package without its row comes back with a rebuild, a row without its
        // package would stand in the library for nothing.
        const int code = database()->deleteDocumentForKey(key);
        if (code != kResultDone)
            return code;
        destroyPackages({document}, {key});
        collection->deleteDocumentForKeys({key});
        break;
    }
    case RKCollection::kPlain:
        collection->deleteDocumentForKey(key);
        break;
    default:
        break;
    }
    cancelPendingLoad(document);
    return kResultDone;
}

// Works on keys so that undoDeleteDocumentForKeys can register it as its own reverse. Only keys
// whose deletion succeeded go into the new undo action.
void RKOrganizerHandler::deleteDocumentForKeys(const QStringList &keys, const QString &collectionKey)
{
    QStringList deleted;
    for (const QString &key : keys) {
        if (isSuccess(deleteDocumentForKey(key, collectionKey)))
            deleted.append(key);
    }
    if (const auto collection = collectionForKey(collectionKey))
        collection->deleteDocumentForKeys(deleted);
    if (!isTrashOrSearchInTrash(collectionKey) && !deleted.isEmpty()) {
        mOrganizerUndoManager->registerUndo(
            this, [this, deleted, collectionKey] { undoDeleteDocumentForKeys(deleted, collectionKey); });
    }
    postDeletion(false, kResultDone);
}

void RKOrganizerHandler::undoDeleteDocumentForKeys(const QStringList &keys, const QString &collectionKey)
{
    for (const QString &key : keys)
        undoDeleteDocumentForKey(key, collectionKey);
    if (const QString parent = parentCollectionKeyForCollectionKey(collectionKey); !parent.isEmpty())
        numberOfDocumentsFromCollectionForKey(parent);
    // Registers the opposite operation with the same keys, so deleting and undoing can alternate
    // any number of times.
    mOrganizerUndoManager->registerUndo(
        this, [this, keys, collectionKey] { deleteDocumentForKeys(keys, collectionKey); });
    center().post(kHistoryUpdatedNotificationKey, this, {{kDocumentUpdateState, 1}});
}

void RKOrganizerHandler::undoDeleteDocumentForKey(const QString &key, const QString &collectionKey)
{
    const auto collection = collectionForKey(collectionKey);
    if (!collection)
        return;
    switch (collection->collectionType()) {
    case RKCollection::kLibrary:
        database()->writeDocumentState(false, key);
        // Only a document already built has a flag to bring into line; none is built just for
        // that.
        if (const auto document = cachedDocument(key))
            document->setDocumentIsInTrash(false);
        break;
    case RKCollection::kSearch:
        // A search has no stored membership: it lists the document again, in its place, at its next
        // query.
        undoDeleteDocumentForKey(key, collection->parentCollectionKey());
        if (const auto search = std::dynamic_pointer_cast<RKSmartCollection>(collection))
            search->resetPersistentId();
        break;
    case RKCollection::kPlain:
        collection->addDocumentForKey(key);
        break;
    // The trash ends up here: its rows and packages are gone, so there is nothing to bring back.
    default:
        break;
    }
}

// Move to the trash

int RKOrganizerHandler::optionDeleteDocumentAtIndices(const QList<qsizetype> &indices,
                                                      const QString &collectionKey)
{
    // Repeats are dropped so that each document is handled once: {4, 1, 4} becomes {1, 4}. The
    // error rule is that of deleteDocumentAtIndices: carry on, and return the first failure.
    QList<qsizetype> sorted = indices;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    const auto collection = collectionForKey(collectionKey);
    int firstFailure = kResultDone;
    QStringList moved;
    for (const qsizetype index : std::as_const(sorted)) {
        const QString key = collection ? collection->documentKeyAtIndex(index) : QString();
        const int code = optionDeleteDocumentAtIndex(index, collectionKey);
        if (isSuccess(code) && !key.isEmpty())
            moved.append(key);
        else if (isSuccess(firstFailure))
            firstFailure = code;
    }
    if (!moved.isEmpty() || isSuccess(firstFailure)) {
        mOrganizerUndoManager->registerUndo(
            this, [this, moved, collectionKey] { undoOptionDeleteDocumentForKeys(moved, collectionKey); });
    }
    postDeletion(false, firstFailure);
    return firstFailure;
}

int RKOrganizerHandler::optionDeleteDocumentAtIndex(qsizetype index, const QString &collectionKey)
{
    const auto collection = collectionForKey(collectionKey);
    const QString key = collection ? collection->documentKeyAtIndex(index) : QString();
    return key.isEmpty() ? int(RKDatabaseInterface::kResultMisuse)
                         : optionDeleteDocumentForKey(key, collectionKey);
}

// The collection key is ignored, as the mark belongs to the document's row. From a plain
// collection this sends the document itself to the trash, where deleteDocumentForKey would only
// end its membership.
int RKOrganizerHandler::optionDeleteDocumentForKey(const QString &key, const QString &)
{
    const int code = database()->writeDocumentState(true, key);
    if (code == kResultDone) {
        // Memory is touched only after the row was written. A document that was never built gives
        // null here, and then the row is all there is to change.
        const auto document = cachedDocument(key);
        cancelPendingLoad(document);
        if (document)
            document->setDocumentIsInTrash(true);
    }
    return code;
}

void RKOrganizerHandler::optionDeleteDocumentForKeys(const QStringList &keys, const QString &collectionKey)
{
    QStringList moved;
    for (const QString &key : keys) {
        if (isSuccess(optionDeleteDocumentForKey(key, collectionKey)))
            moved.append(key);
    }
    if (const auto collection = collectionForKey(collectionKey))
        collection->deleteDocumentForKeys(moved);
    mOrganizerUndoManager->registerUndo(
        this, [this, moved, collectionKey] { undoOptionDeleteDocumentForKeys(moved, collectionKey); });
    postDeletion(false, kResultDone);
}

void RKOrganizerHandler::undoOptionDeleteDocumentForKeys(const QStringList &keys,
                                                         const QString &collectionKey)
{
    for (const QString &key : keys)
        undoOptionDeleteDocumentForKey(key, collectionKey);
    if (const QString parent = parentCollectionKeyForCollectionKey(collectionKey); !parent.isEmpty())
        numberOfDocumentsFromCollectionForKey(parent);
    mOrganizerUndoManager->registerUndo(
        this, [this, keys, collectionKey] { optionDeleteDocumentForKeys(keys, collectionKey); });
    center().post(kHistoryUpdatedNotificationKey, this, {{kDocumentUpdateState, 1}});
}

void RKOrganizerHandler::undoOptionDeleteDocumentForKey(const QString &key, const QString &)
{
    database()->writeDocumentState(false, key);
    if (const auto document = cachedDocument(key))
        document->setDocumentIsInTrash(false);
}

// The trash

void RKOrganizerHandler::destroyPackages(const QList<std::shared_ptr<RKDocument>> &documents,
                                         const QStringList &keys)
{
    // Callers must have deleted the rows already. The two lists need not match: a null document
    // has no package to remove, yet its key is still dropped from the cache below.
    for (const auto &document : documents) {
        if (!document)
            continue;
        // Gone for good: a save asked for before (the library's, as its selection changed) writes nothing.
        document->setWithdrawn();
        document->setDocumentSaveState(true);
        cancelPendingLoad(document);
        document->unloadDocument();
        const QString package = document->documentPath();
        if (!removePackage(package))
            qCWarning(lcOrganizer, "%s",
                      qPrintable(QStringLiteral("cannot remove the package %1").arg(package)));
        // Frees the name for later documents, since the organizer keeps the names in use.
        removeDocumentName(document->documentName());
    }
    // The lock is taken here only for the cache, after the slow work on disk, so other threads are
    // not held up while packages are removed.
    std::lock_guard guard(mLock);
    for (const QString &key : keys)
        mDocumentList.erase(key);
}

int RKOrganizerHandler::emptyTrash()
{
    const QString trashKey = trashCollectionKey();
    const qsizetype count = numberOfDocumentsFromCollectionForKey(trashKey);
    const auto trash = collectionForKey(trashKey);
    if (!trash)
        return kResultDone;
    // Takes at most count keys from the front: with a count of 3 and five keys the first three go,
    // and with fewer keys than the count all of them do.
    const QStringList keys = trash->documentKeys().mid(0, count);
    QList<std::shared_ptr<RKDocument>> documents;
    // The objects are collected while the rows still exist, because documents are built from rows.
    // A kept document is preferred, so the object the rest of the program shares is the one
    // withdrawn and unloaded.
    for (qsizetype index = 0; index < keys.size(); ++index) {
        auto document = cachedDocument(keys.at(index));
        documents.append(document ? document : documentAtIndex(index, trashKey));
    }
    // All rows in one transaction first; the packages go only once their rows are gone for good.
    const int code = database()->deleteDocuments(keys);
    if (code != kResultDone)
        return code;
    destroyPackages(documents, keys);
    mCollectionsManager.emptyTrashCollection();
    // Earlier undo actions may name keys whose rows no longer exist, so the history is cleared,
    // including actions on other documents.
    mOrganizerUndoManager->removeAllActions();
    return code;
}

int RKOrganizerHandler::deleteSelectedDocuments(const QList<std::shared_ptr<RKDocument>> &documents)
{
    QStringList keys;
    QList<std::shared_ptr<RKDocument>> doomed;
    for (const auto &document : documents) {
        if (!document)
            continue;
        // Only documents in the trash are deleted for good; a live one is never destroyed here.
        RKDocumentRecord row;
        // The stored row decides, not the flag of the object passed in. A document whose row
        // cannot be read is passed over as well, and neither case counts as a failure.
        if (!database()->readDocumentInfo(row, document->documentKey()) || row.state != 1)
            continue;
        keys.append(document->documentKey());
        const auto cached = cachedDocument(document->documentKey());
        // The caller may hold an object built for it alone, as documentsForKeys does when keep is
        // false; the kept one must then be withdrawn instead.
        doomed.append(cached ? cached : document);
    }
    const int code = database()->deleteDocuments(keys);
    if (code != kResultDone)
        return code;
    destroyPackages(doomed, keys);
    mCollectionsManager.emptySelectedTrashCollectionForKeys(keys);
    mOrganizerUndoManager->removeAllActions();
    return code;
}

int RKOrganizerHandler::restoreToOriginal()
{
    return mCollectionsManager.restoreToOriginal();
}

int RKOrganizerHandler::restoreSToOriginalelectedDocumentsWithKeys(const QStringList &keys)
{
    return mCollectionsManager.restoreSToOriginalelectedDocumentsWithKeys(keys);
}

// Membership

int RKOrganizerHandler::addDocumentForKeys(const QStringList &keys, const QString &sourceCollectionKey,
                                           const QString &targetCollectionKey)
{
    // Out of the trash, a key leaves the source, its row is marked live again and it joins the
    // target. Into the trash, the indexes are gathered for one call after the loop. Between other
    // collections the key is only added to the target, and the source keeps it.
    const auto source = collectionForKey(sourceCollectionKey);
    const auto target = collectionForKey(targetCollectionKey);
    const bool fromTrash = isTrashOrSearchInTrash(sourceCollectionKey);
    const bool toTrash = collectionTypeForKey(targetCollectionKey) == RKCollection::kTrash;
    int result = kResultDone;
    QList<qsizetype> toMove;
    for (const QString &key : keys) {
        if (fromTrash) {
            if (source)
                source->deleteDocumentForKeys({key});
            if (const auto document = cachedDocument(key))
                document->setDocumentIsInTrash(false);
            const int code = database()->writeDocumentState(false, key);
            if (!isSuccess(code) && isSuccess(result))
                result = code;
        } else if (toTrash && source) {
            if (const qsizetype index = source->indexOfDocumentForKey(key); index >= 0)
                toMove.append(index);
        }
        // Nothing is added to the trash as a member: a document is there because its row says so.
        if (target && !toTrash)
            target->addDocumentForKey(key);
    }
    if (!toMove.isEmpty()) {
        // One call for all of them gives one undo action and one notification: keys at indexes 3
        // and 7 go as {3, 7} and come back together.
        const int code = optionDeleteDocumentAtIndices(toMove, sourceCollectionKey);
        if (!isSuccess(code) && isSuccess(result))
            result = code;
    }
    return result;
}

void RKOrganizerHandler::addDocumentFromDefaultCollection(const QString &documentKey,
                                                          const QString &collectionKey)
{
    const auto collection = collectionForKey(collectionKey);
    if (!collection)
        return;
    switch (collection->collectionType()) {
    // The library needs no entry of its own, because the document's row already places it there.
    case RKCollection::kLibrary:
        break;
    case RKCollection::kSearch:
        // A search has no stored membership, so the key is written to the parent collection in the
        // database.
        database()->addDocumentKeys({documentKey}, collection->parentCollectionKey());
        break;
    default:
        collection->addDocumentForKey(documentKey);
        break;
    }
}
