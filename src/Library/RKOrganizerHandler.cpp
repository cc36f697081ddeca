/*
 * Turns the library's database rows into document objects and writes documents and their metadata
 * back as rows. Most lookups end in materialize, which tries the cache of documents by key, then
 * reads the row and has documentFromRecord build and perhaps cache the object. One lock guards
 * that cache and the document creator, and is let go before the lookups read the database or build
 * an object. Additions run on the main thread, store the row first and cache the document once the
 * database has accepted it. loadData makes the handler the shared library service after the
 * collections have loaded, and resetLibraryState empties the cache again.
 */
#include "Library/RKOrganizerHandler.h"

#include "Document/GeometryStrings.h"
#include "Document/RKDocument.h"
#include "Document/RKDocumentCreator.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Engine/RKEngineKeys.h"
#include "Engine/RKUndoManager.h"
#include "Global Declarations/RKUtilities.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKLibraryWorkers.h"
#include "Library/RKOrganizerRoles.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/RKImageStore.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <cmath>

using organizer::center;

Q_LOGGING_CATEGORY(lcOrganizer, "ravik.library.organizer")

RKOrganizerHandler *RKOrganizerHandler::sharedOrganizerHandler()
{
    // Created on first use; the static's initialisation is thread-safe and it lives until the process ends.
    static RKOrganizerHandler *instance = new RKOrganizerHandler();
    return instance;
}

// The roles are base classes, so they are built before this class's own members and receive a
// reference to a handler that is not yet complete. Their constructors may keep that reference but
// must not call through it. The undo manager and the workers exist once the body runs.
RKOrganizerHandler::RKOrganizerHandler()
    : RKLibraryCollections(*this), RKDocumentNaming(*this), RKDocumentLoads(*this),
      RKLibrarySortCriteria(*this), RKLibraryRecovery(*this), RKDocumentRenamer(*this), RKLibraryTrash(*this),
      RKDocumentSaver(*this), RKDocumentDuplicator(*this), RKLibraryImporter(*this),
      mOrganizerUndoManager(std::make_shared<RKUndoManager>()), mWorkers(std::make_unique<RKLibraryWorkers>())
{
    // The engine announces each new active document (null for none) before it takes it.
    center().addObserver(
        kActiveDocumentChangedNotification, nullptr,
        [this](const platform::Notification &notification) { mActiveDocument = notification.object; }, this);
}

QImage RKOrganizerHandler::notAvailableImage() const
{
    return RKImageStore::imageStore().notAvailableImage();
}

// Compares addresses and never looks inside the document. Null answers false even while no
// document is active, when the stored pointer is null too.
bool RKOrganizerHandler::isActiveDocument(const RKDocument *document) const
{
    return document && document == mActiveDocument.load();
}

RKOrganizerHandler::~RKOrganizerHandler()
{
    // The observers registered under this owner capture the handler, so they have to go before it
    // does.
    center().removeObserver(this);
    // Withdraws the shared service just when it is still this handler; one registered by someone
    // else since then stays in place.
    if (RKDocumentLibraryServices::shared() == this)
        RKDocumentLibraryServices::setShared(nullptr);
}

std::shared_ptr<RKDatabaseInterface> RKOrganizerHandler::database() const
{
    return RKDatabaseInterface::sharedDatabaseInterface();
}

void RKOrganizerHandler::setDocumentCreator(DocumentCreator creator)
{
    // makeDocument copies the creator under the same lock, possibly on another thread, so it sees
    // either the old or the new one whole.
    std::lock_guard guard(mLock);
    mDocumentCreator = std::move(creator);
}

// Library lifetime

bool RKOrganizerHandler::loadData()
{
    // An interrupted rename is recovered even when the collections failed to load, and before
    // packages are adopted. Adoption needs loaded collections; when it answers true they are read
    // again, and that second result decides whether the whole load succeeded.
    bool loaded = mCollectionsManager.loadCollections();
    recoverInterruptedRename();
    if (loaded && adoptUnlistedPackages())
        loaded = mCollectionsManager.loadCollections();
    // After a failed load the shared service stays whatever it was before.
    if (loaded)
        RKDocumentLibraryServices::setShared(this);
    // A library loaded again must not hear each import twice.
    center().removeObserver(this, kDocumentIsImported);
    // The removal above names the import notification, so the observer of the active document,
    // held under the same owner, remains. Imports are observed even when loading failed.
    center().addObserver(
        kDocumentIsImported, nullptr,
        [this](const platform::Notification &notification) { documentIsImported(notification); }, this);
    return loaded;
}

bool RKOrganizerHandler::isSessionClosed() const
{
    // The database is the one source for this; the handler keeps no flag that could fall out of
    // step with it.
    return database()->isDatabaseClosed();
}

void RKOrganizerHandler::resetLibraryState()
{
    // The collections manager's lock comes before the organizer's, so its lists are cleared first.
    mCollectionsManager.reset();
    std::lock_guard guard(mLock);
    // Clearing gives up the library's references alone. A document still held elsewhere lives on,
    // but the next lookup of its key no longer finds that object and reads the row anew.
    mDocumentList.clear();
    forgetNames();
    cancelPendingLoads();
    // An import of the previous library ends with it.
    endImports();
}

// Documents

std::shared_ptr<RKDocument> RKOrganizerHandler::materialize(const QString &key, bool cache)
{
    if (key.isEmpty())
        return nullptr;
    {
        // The lock ends with this block, so a slow database read does not hold up other threads.
        // The price is that two threads may build the same document, which documentFromRecord
        // settles. A cached document is returned whatever the cache argument says.
        std::lock_guard guard(mLock);
        if (const auto found = mDocumentList.find(key); found != mDocumentList.end())
            return found->second;
    }
    RKDocumentRecord record;
    if (!database()->readDocumentInfo(record, key))
        return nullptr;
    return documentFromRecord(record, cache);
}

// Without caching, each call gives a new object: two calls for one key return two documents, and a
// change to one does not show in the other. With caching, the callers share one object per key.
std::shared_ptr<RKDocument> RKOrganizerHandler::documentFromRecord(const RKDocumentRecord &record, bool cache)
{
    const QString &key = record.key;
    std::shared_ptr<RKDocument> document = makeDocument(record.mediaType);
    if (!document)
        return nullptr;
    // The document is filled in before it enters the cache, so another thread cannot pick up a
    // half-built one.
    buildDocument(document, record);
    if (cache) {
        std::lock_guard guard(mLock);
        // Another thread may have built the same document meanwhile: the cached one wins.
        const auto [entry, inserted] = mDocumentList.emplace(key, document);
        // The thread that comes second drops its own copy and leaves here, so the backup step
        // below runs for the object that is kept and not for the discarded one.
        if (!inserted)
            return entry->second;
    }
    if (const auto image = std::dynamic_pointer_cast<RKImageDocument>(document))
        image->backupOriginalImageOnFirstCreation();
    return document;
}

std::shared_ptr<RKDocument> RKOrganizerHandler::makeDocument(int mediaType) const
{
    DocumentCreator creator;
    {
        // The creator is copied under the lock and called outside it, so it can take its time or
        // call back into the handler without holding the lock.
        std::lock_guard guard(mLock);
        creator = mDocumentCreator;
    }
    // A creator that was set replaces the built-in one entirely: if it answers null, there is no
    // fallback and documentFromRecord gives null too.
    if (creator)
        return creator(mediaType);
    // A kind this program cannot open yet still stands in the library with its record.
    auto document = RKDocumentCreator::sharedDocumentCreator().documentForType(mediaType);
    return document ? document : std::make_shared<RKDocument>();
}

std::shared_ptr<RKDocument> RKOrganizerHandler::documentForKey(const QString &key)
{
    // An object built here is not put in the cache, unlike in documentAtIndex, so it lives as long
    // as the caller holds it.
    return materialize(key, false);
}

std::shared_ptr<RKDocument> RKOrganizerHandler::documentAtIndex(qsizetype index, const QString &collectionKey)
{
    const auto collection = collectionForKey(collectionKey);
    return collection ? materialize(collection->documentKeyAtIndex(index), true) : nullptr;
}

QList<std::shared_ptr<RKDocument>> RKOrganizerHandler::documentAtIndices(const QList<qsizetype> &indices,
                                                                         const QString &collectionKey)
{
    QList<qsizetype> sorted = indices;
    // The result follows the collection's order, not the order of selection: indices 5, 1, 3 are
    // answered as 1, 3, 5. Repeated indices are kept and give the same key twice.
    std::sort(sorted.begin(), sorted.end());
    const auto collection = collectionForKey(collectionKey);
    if (!collection)
        return {};
    QStringList keys;
    for (const qsizetype index : std::as_const(sorted))
        keys.append(collection->documentKeyAtIndex(index));
    return documentsForKeys(keys);
}

// The answer keeps the order of the keys but leaves out those without a document, so it can be
// shorter than the input and positions in the two lists need not match.
QList<std::shared_ptr<RKDocument>> RKOrganizerHandler::documentsForKeys(const QStringList &keys, bool keep)
{
    // Many rows not yet built are read together, in one pass over every table; a few (a screenful of the
    // grid) one by one, which costs less than a pass over the whole library.
    constexpr qsizetype kReadTogetherFrom = 256;
    QStringList missing;
    for (const QString &key : keys) {
        if (!key.isEmpty() && !cachedDocument(key))
            missing.append(key);
    }
    QHash<QString, std::shared_ptr<RKDocument>> built;
    // The number of uncached keys decides, not the number asked for: 300 keys with 100 cached
    // leave 200 to read, which go one by one, while 300 uncached keys are read together.
    if (missing.size() >= kReadTogetherFrom) {
        QList<RKDocumentRecord> records;
        // If the joint read fails, nothing is in the built table and the loop below fetches each
        // key singly, so failure costs time but not documents.
        if (database()->readDocumentInfos(records, missing)) {
            for (const RKDocumentRecord &record : std::as_const(records))
                if (auto document = documentFromRecord(record, keep))
                    built.insert(document->documentKey(), document);
        }
    }
    QList<std::shared_ptr<RKDocument>> documents;
    for (const QString &key : keys) {
        auto document = built.value(key);
        // Reached for cached keys, for small requests and for rows the joint read did not deliver.
        // An empty key ends here as null and is skipped.
        if (!document)
            document = materialize(key, keep);
        if (document)
            documents.append(document);
    }
    return documents;
}

std::shared_ptr<RKDocument> RKOrganizerHandler::keptDocumentForKey(const QString &key) const
{
    // Looks in the cache and nowhere else: null means the document is not held at present, not
    // that the library lacks it.
    return cachedDocument(key);
}

// The keys come from the documents, not straight from the collection, so an index whose document
// cannot be built gives no key. They follow ascending index order.
QStringList RKOrganizerHandler::documentKeysAtIndices(const QList<qsizetype> &indices,
                                                      const QString &collectionKey)
{
    QStringList keys;
    for (const auto &document : documentAtIndices(indices, collectionKey))
        keys.append(document->documentKey());
    return keys;
}

std::shared_ptr<RKDocument> RKOrganizerHandler::documentForKey(const QString &key,
                                                               const QString &collectionKey)
{
    const auto collection = collectionForKey(collectionKey);
    // Membership is checked first, so a document that exists in the library but not in this
    // collection gives null.
    return collection && collection->containsDocumentKey(key) ? documentForKey(key) : nullptr;
}

bool RKOrganizerHandler::areDocumentsPresentInCollectionForKey(
    const QList<std::shared_ptr<RKDocument>> &documents, const QString &collectionKey)
{
    const auto collection = collectionForKey(collectionKey);
    // Without a collection, just the empty list counts as present.
    if (!collection)
        return documents.isEmpty();
    collection->numberOfDocuments();
    for (const auto &document : documents) {
        // A null entry makes the whole answer false.
        if (!document || !collection->containsDocumentKey(document->documentKey()))
            return false;
    }
    return true;
}

qsizetype RKOrganizerHandler::indexOfDocument(const std::shared_ptr<RKDocument> &document,
                                              const QString &collectionKey)
{
    const auto collection = collectionForKey(collectionKey);
    if (!document || !collection || collection->numberOfDocuments() == 0)
        return kNotFound;
    const qsizetype index = collection->indexOfDocumentForKey(document->documentKey());
    // A negative index becomes kNotFound, the same value given for a null document or an unknown
    // or empty collection, so callers have one value to test.
    return index < 0 ? kNotFound : index;
}

// Counts the documents held in the cache, not the rows of the library: right after
// resetLibraryState it is 0 however many rows there are.
size_t RKOrganizerHandler::documentCount() const
{
    std::lock_guard guard(mLock);
    return mDocumentList.size();
}

QSet<QString> RKOrganizerHandler::documentNameDictionary() const
{
    return names();
}

std::shared_ptr<RKDocument> RKOrganizerHandler::cachedDocument(const QString &key) const
{
    // The shared pointer is copied while the lock is held, so the document stays valid for the
    // caller even if its entry is erased a moment later.
    std::lock_guard guard(mLock);
    const auto found = mDocumentList.find(key);
    return found == mDocumentList.end() ? nullptr : found->second;
}

void RKOrganizerHandler::forgetDocuments(const QStringList &keys)
{
    std::lock_guard guard(mLock);
    // Erasing a key that is not cached does nothing, so callers may pass keys of documents that
    // were never built.
    for (const QString &key : keys)
        mDocumentList.erase(key);
}

void RKOrganizerHandler::runWorker(std::function<void()> work)
{
    // The work runs on a detached thread after this call has returned, so it must own what it
    // uses, for example by capturing a document's shared pointer by value.
    mWorkers->run(std::move(work));
}

void RKOrganizerHandler::buildInformationFromDocument(const RKDocument &document, QVariantMap &record) const
{
    const RKDocumentInfo &info = document.documentInfo();
    // Empty optional values are left out of the record instead of stored as empty text. A missing
    // key tells the caller that the document has none yet.
    if (!document.documentKey().isEmpty())
        record.insert(kDocumentKey, document.documentKey());
    record.insert(kDocumentName, document.documentName());
    record.insert(kDocumentType, info.documentType());
    record.insert(kDocumentCreationDate, document.creationDate());
    if (!document.documentURL().isEmpty())
        record.insert(kDocumentURL, document.documentURL());
    if (!info.documentDescription().isEmpty())
        record.insert(kDocumentDescription, info.documentDescription());
    if (!info.documentTags().isEmpty())
        record.insert(kDocumentTags, info.documentTags());
    if (!info.documentSharedBy().isEmpty())
        record.insert(kDocumentPublishType, info.documentSharedBy());
    // Written as 1 or 0, while buildDocument reads every value other than 0 as being in the trash.
    record.insert(kDocumentState, document.isDocumentInTrash() ? 1 : 0);
    record.insert(kDocumentIsAnnotated, document.isDocumentAnnotated());
    record.insert(kDocumentMediaType, document.documentMediaType());
    if (!info.documentTitle().isEmpty())
        record.insert(kDocumentTitle, info.documentTitle());
    record.insert(kDocumentSize, GeometryStrings::stringFromSize(info.documentSize()));
    // Fractions of a second are cut off, not rounded: 12.9 is stored as 12.
    record.insert(kDocumentDuration, qint64(std::trunc(info.documentDuration())));
    if (document.documentMediaType() == kDocumentMediaTypeMovie) {
        if (const QString movieName = document.movieName(); !movieName.isEmpty())
            record.insert(kMovieName, movieName);
        if (const QString duration = document.durationString(); !duration.isEmpty())
            record.insert(kDocumentDurationString, duration);
    }
}

void RKOrganizerHandler::buildDocument(const std::shared_ptr<RKDocument> &document,
                                       const RKDocumentRecord &record)
{
    RKDocumentInfo &info = document->documentInfo();
    document->setDocumentKey(record.key);
    document->setDocumentName(record.name);
    info.setDocumentType(record.type);
    document->setCreationDate(record.creationDate);
    document->setDocumentURL(record.url);
    info.setDocumentDescription(record.description);
    info.setDocumentTags(record.tags);
    info.setDocumentSharedBy(record.shareCodeList());
    info.setDocumentUploadURLs(record.uploadURLs);
    document->setDocumentIsInTrash(record.state != 0);
    document->setDocumentIsAnnotated(record.isAnnotated != 0);
    document->setDocumentMediaType(record.mediaType);
    info.setDocumentTitle(record.title);
    // A null text leaves the document's size as it was created; an empty text that is not null
    // would still be parsed.
    if (!record.size.isNull())
        info.setDocumentSize(GeometryStrings::sizeFromString(record.size));
    info.setDocumentDuration(record.duration);
    // The type is read back from the document, so it has to be set before this test for the movie
    // fields to be filled.
    if (document->documentMediaType() == kDocumentMediaTypeMovie) {
        if (!record.movieName.isNull())
            document->setMovieName(record.movieName);
        if (!record.durationString.isNull())
            document->setDurationString(record.durationString);
    }
    // Comes last, when the document already carries its key, name and other values from the row.
    setDocumentPath(document);
}

// Adding documents

int RKOrganizerHandler::addDocument(const std::shared_ptr<RKDocument> &document)
{
    if (!document)
        return RKDatabaseInterface::kResultMisuse;
    // The last argument makes the call wait for the main thread; the key and the result read below
    // depend on the addition having finished.
    platform::onMainThread([this, document] { addDocumentInMainThread(document); }, true);
    // A new document's row comes before its package: until the package is written the row is noted, so
    // that a row the package never followed (a kill, a full disk) goes at the next open.
    if (const QString key = document->documentKey();
        !key.isEmpty() && !QFileInfo::exists(document->documentPath()))
        noteRowAwaitingPackage(key, true);
    return mDocumentAddingErrorState.load();
}

void RKOrganizerHandler::addDocumentInMainThread(const std::shared_ptr<RKDocument> &document)
{
    // Set before the record is built, so the new row is stored as not annotated.
    document->setDocumentIsAnnotated(false);
    addDocumentWithoutUIUpdate(document);
    const int state = mDocumentAddingErrorState.load();
    // Both notifications go out even when the addition failed. This one carries just the media
    // type; the next one carries the database code by which listeners can tell.
    center().post(KNewDocumentIscreatedNotification, this,
                  {{kDocumentMediaType, document->documentMediaType()}});
    const QString key = document->documentKey();
    center().post(kHistoryUpdatedNotificationKey, this,
                  {{kDocumentUpdateState, 0},
                   {kDocumentKey, key.isEmpty() ? QVariant() : QVariant(key)},
                   {kDatabaseErrorState, state}});
}

void RKOrganizerHandler::addDocumentWithoutUIUpdate(const std::shared_ptr<RKDocument> &document)
{
    // A document added before it was named or placed gets its name and package path now.
    if (document->documentPath().isEmpty())
        setDocumentPath(document);
    QVariantMap record;
    buildInformationFromDocument(*document, record);
    mDocumentAddingErrorState = kResultDone;
    const int code = database()->addDocumentWithInfo(record);
    mDocumentAddingErrorState = code;
    // On failure the document keeps the key it had and does not enter the cache.
    if (code != kResultDone) {
        qCWarning(lcOrganizer) << "the document" << document->documentName() << "was not added:" << code;
        return;
    }
    // The key is taken from the record after the call, since a new document had none to put in.
    const QString key = record.value(kDocumentKey).toString();
    document->setDocumentKey(key);
    std::lock_guard guard(mLock);
    // Assignment replaces an object already cached under this key, whereas documentFromRecord
    // keeps the earlier one: the document just added is the one later lookups must find.
    mDocumentList[key] = document;
}

// Metadata

void RKOrganizerHandler::updateDocumentAnnotationState(bool annotated, const QString &documentKey)
{
    // Like the other metadata updates below, this goes to the database without touching the cache,
    // so a document object already held has to be changed separately.
    database()->updateDocumentAnnotationState(annotated, documentKey);
}

void RKOrganizerHandler::updateDocumentPublishType(const QVariantList &shareCodes, const QString &documentKey)
{
    database()->updateDocumentPublishType(shareCodes, documentKey);
}

void RKOrganizerHandler::updateDocumentUploadURLInfo(const QVariantMap &uploadURLs,
                                                     const QString &documentKey)
{
    database()->updateDocumentUploadURL(uploadURLs, documentKey);
}

int RKOrganizerHandler::updateDocumentType(qint64 type, const QString &documentKey)
{
    // The value must fit an int, as must the media type and the duration below.
    return database()->updateDocumentType(static_cast<int>(type), documentKey);
}

int RKOrganizerHandler::updateDocumentMediaType(qint64 mediaType, const QString &documentKey)
{
    return database()->updateDocumentMediaType(static_cast<int>(mediaType), documentKey);
}

int RKOrganizerHandler::updateDocumentTags(const QStringList &tags, const QString &documentKey)
{
    return database()->updateDocumentTags(tags, documentKey);
}

int RKOrganizerHandler::updateDocumentDescription(const QString &description, const QString &documentKey)
{
    return database()->updateDocumentDescription(description, documentKey);
}

int RKOrganizerHandler::updateDocumentTitle(const QString &title, const QString &documentKey)
{
    return database()->updateDocumentTitle(title, documentKey);
}

int RKOrganizerHandler::updateDocumentURL(const QString &url, const QString &documentKey)
{
    return database()->updateDocumentURL(url, documentKey);
}

int RKOrganizerHandler::updateDocumentSize(const QString &sizeText, const QString &documentKey)
{
    // The text has to be in the form GeometryStrings::stringFromSize writes, because buildDocument
    // parses it back with sizeFromString.
    return database()->updateDocumentSize(sizeText, documentKey);
}

int RKOrganizerHandler::updateDocumentDuration(qint64 seconds, const QString &documentKey)
{
    return database()->updateDocumentDuration(static_cast<int>(seconds), documentKey);
}

int RKOrganizerHandler::updateDocumentCreationDate(const QDateTime &date, const QString &documentKey)
{
    return database()->updateDocumentCreationDate(date, documentKey);
}

int RKOrganizerHandler::updateDocumentMovieName(const QString &movieName, const QString &documentKey)
{
    return database()->updateDocumentMovieName(movieName, documentKey);
}

int RKOrganizerHandler::updateDocumentDurationString(const QString &durationString,
                                                     const QString &documentKey)
{
    return database()->updateDocumentDurationString(durationString, documentKey);
}

int RKOrganizerHandler::updateDocumentName(const QString &name, const QString &documentKey)
{
    // Hands over the name and does no more; renameDocument takes the way through the renamer
    // instead.
    return database()->updateDocumentName(name, documentKey);
}

// What the roles answer for the library's services

int RKOrganizerHandler::renameDocument(const std::shared_ptr<RKDocument> &document, const QString &name)
{
    // The class name in front is essential here and in the forwards below: without it the call
    // would find this very method again and recurse without end.
    return RKDocumentRenamer::renameDocument(document, name);
}

void RKOrganizerHandler::exportDocument(const std::shared_ptr<RKDocument> &document, const QString &destPath,
                                        const QString &fileType)
{
    RKDocumentSaver::exportDocument(document, destPath, fileType);
}

void RKOrganizerHandler::saveDocumentInSecondaryThread(const std::shared_ptr<RKDocument> &document)
{
    RKDocumentSaver::saveDocumentInSecondaryThread(document);
}

void RKOrganizerHandler::saveNewDocumentInSecondaryThread(const std::shared_ptr<RKDocument> &document,
                                                          std::function<void()> withdrawn)
{
    // The callback is moved on, so it must not be used here after this call.
    RKDocumentSaver::saveNewDocumentInSecondaryThread(document, std::move(withdrawn));
}

void RKOrganizerHandler::loadDocument(const std::shared_ptr<RKDocument> &document)
{
    RKDocumentLoads::loadDocument(document);
}

QString RKOrganizerHandler::documentName(const RKDocument *document)
{
    return RKDocumentNaming::documentName(document);
}

void RKOrganizerHandler::setDocumentPath(const std::shared_ptr<RKDocument> &document)
{
    // buildDocument comes through here for every document it fills, addDocumentWithoutUIUpdate
    // just for one whose path is still empty.
    RKDocumentNaming::setDocumentPath(document);
}

void RKOrganizerHandler::addImages(const QStringList &paths,
                                   const std::shared_ptr<RKImageDocument> &activeDocument, QPointF point)
{
    RKLibraryImporter::addImages(paths, activeDocument, point);
}
