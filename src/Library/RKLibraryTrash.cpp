/*
 * Takes documents out of collections, moves them to the trash and back, and destroys them for
 * good. The type of the collection decides what a deletion means: the library marks the row as
 * trashed, a plain collection drops its membership, the trash deletes row and package, and a
 * search hands the key to its parent. Calls by index are turned into calls by key, and undo
 * actions hold keys, since indexes shift. Permanent deletion goes through the database first and
 * destroyPackages after it. Observers hear of batches through notifications carrying an update
 * state, 2 for a deletion and 1 for its undo.
 */
#include "Library/RKLibraryTrash.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKDocumentLoadRequest.h"
#include "Document/RKPackageFiles.h"
#include "Engine/RKUndoManager.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKDocumentLoads.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKOrganizerRoles.h"
#include "Library/RKPackageController.h"
#include "Library/RKSmartCollection.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUuid>
#include <algorithm>

using organizer::center;

namespace {

// Removes a package so that no half-removed package is ever left where the library looks: it is first
// renamed out of the way (one step), then emptied.
bool removePackage(const QString &path)
{
    // A package that is not there counts as not removed, so destroyPackages logs a warning for it.
    if (!QFileInfo::exists(path))
        return false;
    const QFileInfo info(path);
    // The new name stays in the same folder, so the rename does not have to copy across volumes,
    // and the fresh id keeps it from meeting the remains of an earlier removal.
    // RKLibraryRecovery::adoptUnlistedPackages deletes entries by this ".removing-" prefix, so
    // both places must change together.
    const QString doomed =
        info.absolutePath() + QStringLiteral("/.removing-") + QUuid::createUuid().toString(QUuid::Id128);
    // When the rename is refused the package is emptied where it stands, without the protection of
    // the one-step move.
    if (!QDir().rename(path, doomed))
        return QDir(path).removeRecursively();
    return QDir(doomed).removeRecursively();
}

constexpr int kResultDone = RKOrganizerHandler::kResultDone;

} // namespace

bool RKLibraryTrash::isTrashOrSearchInTrash(const QString &collectionKey) const
{
    const int32_t type = mOrganizer.collectionTypeForKey(collectionKey);
    if (type == RKCollection::kTrash)
        return true;
    // A search counts as trash when its direct parent is the trash, because deleteDocumentForKey
    // passes its deletions on to that parent.
    return type == RKCollection::kSearch &&
           mOrganizer.collectionTypeForKey(mOrganizer.parentCollectionKeyForCollectionKey(collectionKey)) ==
               RKCollection::kTrash;
}

// Tells observers that a deletion batch ended, with its first error in errorState. The redo flag
// is read at the moment of posting, so this has to run while the undo manager is still redoing.
void RKLibraryTrash::postDeletion(bool alsoSelection, int errorState)
{
    const QVariantMap info{{kDocumentUpdateState, 2},
                           {kRedoDocumentDelete, mOrganizer.undoManager()->isRedoing()},
                           {kDatabaseErrorState, errorState}};
    center().post(kHistoryUpdatedNotificationKey, &mOrganizer, info);
    if (alsoSelection)
        center().post(kSelectionNeedsToBeChanged, &mOrganizer, info);
}

// Deletes by index and returns the first failure, going on with the remaining indexes after one.
// The undo covers just the keys that were really deleted.
int RKLibraryTrash::deleteDocumentAtIndices(const QList<qsizetype> &indices, const QString &collectionKey)
{
    QList<qsizetype> sorted = indices;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    // A repeated index would hit a second document once the list has shrunk: with {4, 4}, the
    // second 4 would name what had been at 5. The indexes {2, 5, 2} become {5, 2}.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    const auto collection = mOrganizer.collectionForKey(collectionKey);
    // From the highest index down, so each deletion leaves the lower indexes in place.
    int firstFailure = kResultDone;
    QStringList deleted;
    for (const qsizetype index : std::as_const(sorted)) {
        // The key is read before the deletion, as afterwards the same index may name the next
        // document.
        const QString key = collection ? collection->documentKeyAtIndex(index) : QString();
        const int code = deleteDocumentAtIndex(index, collectionKey);
        if (RKDatabaseInterface::isSuccess(code) && !key.isEmpty())
            deleted.append(key);
        else if (RKDatabaseInterface::isSuccess(firstFailure))
            firstFailure = code;
    }
    // A deletion in the trash, or in a search over it, is permanent: there is nothing to undo.
    if (!isTrashOrSearchInTrash(collectionKey) && !deleted.isEmpty()) {
        // Undo works on keys and not on the indexes given, which no longer fit the list. The
        // action holds this object, so it must not run after the object is gone.
        mOrganizer.undoManager()->registerUndo(&mOrganizer, [this, deleted, collectionKey] {
            undoDeleteDocumentForKeys(deleted, collectionKey);
        });
    }
    postDeletion(true, firstFailure);
    return firstFailure;
}

int RKLibraryTrash::deleteDocumentAtIndex(qsizetype index, const QString &collectionKey)
{
    const auto collection = mOrganizer.collectionForKey(collectionKey);
    const QString key = collection ? collection->documentKeyAtIndex(index) : QString();
    // An empty key stands for a missing collection or an index the collection has no key for; both
    // end as misuse, before the database is touched.
    return key.isEmpty() ? int(RKDatabaseInterface::kResultMisuse) : deleteDocumentForKey(key, collectionKey);
}

// Deletes one document in the sense its collection gives the word, without registering an undo or
// posting a notification; the batch methods do both once for all their keys.
int RKLibraryTrash::deleteDocumentForKey(const QString &key, const QString &collectionKey)
{
    const auto collection = mOrganizer.collectionForKey(collectionKey);
    if (!collection)
        return RKDatabaseInterface::kResultMisuse;
    const auto document = mOrganizer.documentForKey(key);
    switch (collection->collectionType()) {
    case RKCollection::kSearch: {
        collection->deleteDocumentForKeys({key});
        // The parent decides what really happens: a search over the library marks the document as
        // trashed, one over the trash destroys it, one over a plain collection only ends its
        // membership there.
        const int code = deleteDocumentForKey(key, collection->parentCollectionKey());
        if (!RKDatabaseInterface::isSuccess(code))
            return code;
        break;
    }
    case RKCollection::kLibrary: {
        // Only the state in the row changes and the package stays where it is, which is why
        // undoDeleteDocumentForKey can bring the document back by writing false.
        const int code = mOrganizer.database()->writeDocumentState(true, key);
        if (code != kResultDone)
            return code;
        if (document)
            document->setDocumentIsInTrash(true);
        break;
    }
    case RKCollection::kTrash: {
        // The row goes first: a package without its row comes back with a rebuild, a row without its
        // package would stand in the library for nothing.
        const int code = mOrganizer.database()->deleteDocumentForKey(key);
        if (code != kResultDone)
            return code;
        // A null document is skipped by destroyPackages, while its key is still forgotten.
        destroyPackages({document}, {key});
        collection->deleteDocumentForKeys({key});
        break;
    }
    case RKCollection::kPlain:
        // Just the membership goes: neither the state in the row nor the package is touched, so
        // the document stays in the library.
        collection->deleteDocumentForKey(key);
        break;
    default:
        break;
    }
    mOrganizer.cancelPendingLoad(document);
    return kResultDone;
}

// The counterpart that undoDeleteDocumentForKeys registers, so it takes keys where the first
// deletion took indexes. Keys that fail are left out of the next undo.
void RKLibraryTrash::deleteDocumentForKeys(const QStringList &keys, const QString &collectionKey)
{
    QStringList deleted;
    for (const QString &key : keys) {
        if (RKDatabaseInterface::isSuccess(deleteDocumentForKey(key, collectionKey)))
            deleted.append(key);
    }
    // For the library, deleteDocumentForKey changes the row and the document but not the
    // collection's own list, so the deleted keys are taken out of it here.
    if (const auto collection = mOrganizer.collectionForKey(collectionKey))
        collection->deleteDocumentForKeys(deleted);
    if (!isTrashOrSearchInTrash(collectionKey) && !deleted.isEmpty()) {
        mOrganizer.undoManager()->registerUndo(&mOrganizer, [this, deleted, collectionKey] {
            undoDeleteDocumentForKeys(deleted, collectionKey);
        });
    }
    postDeletion(false, kResultDone);
}

void RKLibraryTrash::undoDeleteDocumentForKeys(const QStringList &keys, const QString &collectionKey)
{
    for (const QString &key : keys)
        undoDeleteDocumentForKey(key, collectionKey);
    if (const QString parent = mOrganizer.parentCollectionKeyForCollectionKey(collectionKey);
        !parent.isEmpty())
        mOrganizer.numberOfDocumentsFromCollectionForKey(parent);
    // Registers the opposite action, as deleteDocumentForKeys registers this one, so the two can
    // follow each other any number of times with the same keys.
    mOrganizer.undoManager()->registerUndo(
        &mOrganizer, [this, keys, collectionKey] { deleteDocumentForKeys(keys, collectionKey); });
    center().post(kHistoryUpdatedNotificationKey, &mOrganizer, {{kDocumentUpdateState, 1}});
}

// Mirrors deleteDocumentForKey type by type. The trash has no case of its own, because deletions
// there are permanent and register no undo.
void RKLibraryTrash::undoDeleteDocumentForKey(const QString &key, const QString &collectionKey)
{
    const auto collection = mOrganizer.collectionForKey(collectionKey);
    if (!collection)
        return;
    switch (collection->collectionType()) {
    case RKCollection::kLibrary:
        mOrganizer.database()->writeDocumentState(false, key);
        // Only a document already in memory has a flag to correct; for the others the row just
        // written holds the state.
        if (const auto document = mOrganizer.cachedDocument(key))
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
    default:
        break;
    }
}

// Moves documents to the trash whatever the collection is, where deleteDocumentAtIndices on a
// plain collection would only end their membership. It returns the first failure and goes on with
// the rest.
int RKLibraryTrash::optionDeleteDocumentAtIndices(const QList<qsizetype> &indices,
                                                  const QString &collectionKey)
{
    QList<qsizetype> sorted = indices;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    const auto collection = mOrganizer.collectionForKey(collectionKey);
    int firstFailure = kResultDone;
    QStringList moved;
    // Ascending order does no harm here: the move writes the row's state and the document's flag
    // and takes nothing out of this collection's list, so later indexes still fit.
    for (const qsizetype index : std::as_const(sorted)) {
        const QString key = collection ? collection->documentKeyAtIndex(index) : QString();
        const int code = optionDeleteDocumentAtIndex(index, collectionKey);
        if (RKDatabaseInterface::isSuccess(code) && !key.isEmpty())
            moved.append(key);
        else if (RKDatabaseInterface::isSuccess(firstFailure))
            firstFailure = code;
    }
    if (!moved.isEmpty() || RKDatabaseInterface::isSuccess(firstFailure)) {
        mOrganizer.undoManager()->registerUndo(&mOrganizer, [this, moved, collectionKey] {
            undoOptionDeleteDocumentForKeys(moved, collectionKey);
        });
    }
    postDeletion(false, firstFailure);
    return firstFailure;
}

int RKLibraryTrash::optionDeleteDocumentAtIndex(qsizetype index, const QString &collectionKey)
{
    const auto collection = mOrganizer.collectionForKey(collectionKey);
    const QString key = collection ? collection->documentKeyAtIndex(index) : QString();
    return key.isEmpty() ? int(RKDatabaseInterface::kResultMisuse)
                         : optionDeleteDocumentForKey(key, collectionKey);
}

// The collection key is ignored, since being in the trash is a state of the document's row and not
// of one collection. The document in memory is changed only after the row was written, so a failed
// write leaves both as they were.
int RKLibraryTrash::optionDeleteDocumentForKey(const QString &key, const QString &)
{
    const int code = mOrganizer.database()->writeDocumentState(true, key);
    if (code == kResultDone) {
        const auto document = mOrganizer.cachedDocument(key);
        mOrganizer.cancelPendingLoad(document);
        if (document)
            document->setDocumentIsInTrash(true);
    }
    return code;
}

// Does by key what optionDeleteDocumentAtIndices does by index, and is what its undo registers as
// the opposite action. Unlike that method, it also takes the moved keys out of the collection's
// list.
void RKLibraryTrash::optionDeleteDocumentForKeys(const QStringList &keys, const QString &collectionKey)
{
    QStringList moved;
    for (const QString &key : keys) {
        if (RKDatabaseInterface::isSuccess(optionDeleteDocumentForKey(key, collectionKey)))
            moved.append(key);
    }
    if (const auto collection = mOrganizer.collectionForKey(collectionKey))
        collection->deleteDocumentForKeys(moved);
    mOrganizer.undoManager()->registerUndo(
        &mOrganizer, [this, moved, collectionKey] { undoOptionDeleteDocumentForKeys(moved, collectionKey); });
    postDeletion(false, kResultDone);
}

// Clears the trash state of each key and registers the move to the trash again under the same
// keys.
void RKLibraryTrash::undoOptionDeleteDocumentForKeys(const QStringList &keys, const QString &collectionKey)
{
    for (const QString &key : keys)
        undoOptionDeleteDocumentForKey(key, collectionKey);
    if (const QString parent = mOrganizer.parentCollectionKeyForCollectionKey(collectionKey);
        !parent.isEmpty())
        mOrganizer.numberOfDocumentsFromCollectionForKey(parent);
    mOrganizer.undoManager()->registerUndo(
        &mOrganizer, [this, keys, collectionKey] { optionDeleteDocumentForKeys(keys, collectionKey); });
    center().post(kHistoryUpdatedNotificationKey, &mOrganizer, {{kDocumentUpdateState, 1}});
}

void RKLibraryTrash::undoOptionDeleteDocumentForKey(const QString &key, const QString &)
{
    mOrganizer.database()->writeDocumentState(false, key);
    if (const auto document = mOrganizer.cachedDocument(key))
        document->setDocumentIsInTrash(false);
}

// The step that cannot be undone: callers come here only after the database reported the rows
// deleted. The two lists need not match, as null documents are skipped while all the keys are
// forgotten.
void RKLibraryTrash::destroyPackages(const QList<std::shared_ptr<RKDocument>> &documents,
                                     const QStringList &keys)
{
    for (const auto &document : documents) {
        if (!document)
            continue;
        // Gone for good: a save asked for before (the library's, as its selection changed) writes nothing.
        document->setWithdrawn();
        document->setDocumentSaveState(true);
        mOrganizer.cancelPendingLoad(document);
        document->unloadDocument();
        const QString package = document->documentPath();
        // A failed removal is logged and the loop goes on, since the row is already gone. A whole
        // package left in the library's folders has no row then, and adoptUnlistedPackages may
        // list it again.
        if (!removePackage(package))
            qCWarning(lcOrganizer, "%s",
                      qPrintable(QStringLiteral("cannot remove the package %1").arg(package)));
        mOrganizer.removeDocumentName(document->documentName());
    }
    mOrganizer.forgetDocuments(keys);
}

int RKLibraryTrash::emptyTrash()
{
    const QString trashKey = mOrganizer.trashCollectionKey();
    const qsizetype count = mOrganizer.numberOfDocumentsFromCollectionForKey(trashKey);
    const auto trash = mOrganizer.collectionForKey(trashKey);
    if (!trash)
        return kResultDone;
    // Limits the keys to the number just counted: with a count of 3 and five keys, the first three
    // are taken. Starting at 0 keeps each position equal to its index in the trash, which
    // documentAtIndex relies on below.
    const QStringList keys = trash->documentKeys().mid(0, count);
    QList<std::shared_ptr<RKDocument>> documents;
    for (qsizetype index = 0; index < keys.size(); ++index) {
        // The documents are collected while their rows still exist. A cached one is preferred, so
        // that the object others may hold is the one withdrawn and unloaded.
        auto document = mOrganizer.cachedDocument(keys.at(index));
        documents.append(document ? document : mOrganizer.documentAtIndex(index, trashKey));
    }
    // All rows in one transaction first; the packages go only once their rows are gone for good.
    const int code = mOrganizer.database()->deleteDocuments(keys);
    // On failure nothing has been destroyed yet: packages, trash list and undo actions are all
    // still as they were.
    if (code != kResultDone)
        return code;
    destroyPackages(documents, keys);
    mOrganizer.collectionsManager().emptyTrashCollection();
    // Earlier undo actions may name keys whose rows and packages no longer exist, so the whole
    // history goes.
    mOrganizer.undoManager()->removeAllActions();
    return code;
}

int RKLibraryTrash::deleteSelectedDocuments(const QList<std::shared_ptr<RKDocument>> &documents)
{
    QStringList keys;
    QList<std::shared_ptr<RKDocument>> doomed;
    for (const auto &document : documents) {
        if (!document)
            continue;
        // Only documents in the trash are deleted for good; a live one is never destroyed here.
        RKDocumentRecord row;
        // The state comes from the database and not from the document's own flag; 1 is the trashed
        // state. A row that cannot be read is passed over like a live one, so of three documents
        // with one live, two are deleted.
        if (!mOrganizer.database()->readDocumentInfo(row, document->documentKey()) || row.state != 1)
            continue;
        keys.append(document->documentKey());
        const auto cached = mOrganizer.cachedDocument(document->documentKey());
        doomed.append(cached ? cached : document);
    }
    const int code = mOrganizer.database()->deleteDocuments(keys);
    if (code != kResultDone)
        return code;
    // Rows first, then packages, then the trash list and the undo history, in the same order as
    // emptyTrash.
    destroyPackages(doomed, keys);
    mOrganizer.collectionsManager().emptySelectedTrashCollectionForKeys(keys);
    mOrganizer.undoManager()->removeAllActions();
    return code;
}

int RKLibraryTrash::restoreToOriginal()
{
    return mOrganizer.collectionsManager().restoreToOriginal();
}

int RKLibraryTrash::restoreSToOriginalelectedDocumentsWithKeys(const QStringList &keys)
{
    return mOrganizer.collectionsManager().restoreSToOriginalelectedDocumentsWithKeys(keys);
}

// Handles documents carried from one collection to another. Out of the trash they are restored,
// into the trash they are moved in one batch, and otherwise they are added to the target while the
// source keeps them. The first failure is returned, and the remaining keys are still handled.
int RKLibraryTrash::addDocumentForKeys(const QStringList &keys, const QString &sourceCollectionKey,
                                       const QString &targetCollectionKey)
{
    const auto source = mOrganizer.collectionForKey(sourceCollectionKey);
    const auto target = mOrganizer.collectionForKey(targetCollectionKey);
    const bool fromTrash = isTrashOrSearchInTrash(sourceCollectionKey);
    const bool toTrash = mOrganizer.collectionTypeForKey(targetCollectionKey) == RKCollection::kTrash;
    int result = kResultDone;
    QList<qsizetype> toMove;
    for (const QString &key : keys) {
        if (fromTrash) {
            if (source)
                source->deleteDocumentForKeys({key});
            if (const auto document = mOrganizer.cachedDocument(key))
                document->setDocumentIsInTrash(false);
            const int code = mOrganizer.database()->writeDocumentState(false, key);
            if (!RKDatabaseInterface::isSuccess(code) && RKDatabaseInterface::isSuccess(result))
                result = code;
        } else if (toTrash && source) {
            // Indexes are only gathered here, so the list is not changed while it is searched; a
            // key the source does not hold is skipped.
            if (const qsizetype index = source->indexOfDocumentForKey(key); index >= 0)
                toMove.append(index);
        }
        if (target && !toTrash)
            target->addDocumentForKey(key);
    }
    if (!toMove.isEmpty()) {
        // One call for all of them gives a single undo action and a single notification for the
        // whole move.
        const int code = optionDeleteDocumentAtIndices(toMove, sourceCollectionKey);
        if (!RKDatabaseInterface::isSuccess(code) && RKDatabaseInterface::isSuccess(result))
            result = code;
    }
    return result;
}

void RKLibraryTrash::addDocumentFromDefaultCollection(const QString &documentKey,
                                                      const QString &collectionKey)
{
    const auto collection = mOrganizer.collectionForKey(collectionKey);
    if (!collection)
        return;
    switch (collection->collectionType()) {
    // Nothing is added for the library itself, which is no target with a membership to write here.
    case RKCollection::kLibrary:
        break;
    case RKCollection::kSearch:
        // A search stores no membership of its own, so the key is added to its parent.
        mOrganizer.database()->addDocumentKeys({documentKey}, collection->parentCollectionKey());
        break;
    default:
        collection->addDocumentForKey(documentKey);
        break;
    }
}
