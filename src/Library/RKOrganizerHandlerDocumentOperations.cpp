// The organizer's operations on whole documents: duplicates, temporary copies, rename, export and save.

#include "Library/RKOrganizerHandler.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKMovieDocument.h"
#include "Document/RKPackageFiles.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/FileNames.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRunnable>
#include <QThread>
#include <thread>

Q_DECLARE_LOGGING_CATEGORY(lcOrganizer)

namespace {

const QString kIndices = QStringLiteral("Indices");
const QString kDocumentKeyArray = QStringLiteral("DocumentKeyArray");
const QString kCollectionKeyKey = QStringLiteral("CollectionKey");
// Written beside the database while a package is renamed; its presence at start means a rename was cut
// short between moving the package and storing its new name.
const QString kRenameJournalFile = QStringLiteral("RenameInProgress.plist");
const QString kJournalOldName = QStringLiteral("OldName");
const QString kJournalNewName = QStringLiteral("NewName");
const QString kJournalFolder = QStringLiteral("Folder");

platform::NotificationCenter &center()
{
    return platform::NotificationCenter::defaultCenter();
}

QString packageIn(const QString &folder, const QString &name)
{
    return folder + u'/' + name + u'.' + kDocumentExtension;
}

} // namespace

void RKOrganizerHandler::runWorker(std::function<void()> work)
{
    ++mRunningWorkers;
    std::thread([this, work = std::move(work)]() mutable {
        work();
        // What the work holds (documents among it) goes before the count says it ended, so that whoever
        // waits for the workers never races the last reference to a document.
        work = nullptr;
        --mRunningWorkers;
    }).detach();
}

// Duplicates

void RKOrganizerHandler::createDuplicateDocumentFromIndexes(const QList<qsizetype> &indices,
                                                            const QString &collectionKey)
{
    QVariantList list;
    for (const qsizetype index : indices)
        list.append(qlonglong(index));
    const QVariantMap request{{kIndices, list}, {kCollectionKeyKey, collectionKey}};
    runWorker([this, request] { duplicateInSecondaryThread(request); });
}

void RKOrganizerHandler::duplicateInSecondaryThread(const QVariantMap &request)
{
    const QString collectionKey = request.value(kCollectionKeyKey).toString();
    QList<qsizetype> indices;
    for (const QVariant &index : request.value(kIndices).toList())
        indices.append(index.toLongLong());
    std::sort(indices.begin(), indices.end());
    const auto collection = collectionForKey(collectionKey);
    QList<std::shared_ptr<RKDocument>> sources;
    for (const qsizetype index : std::as_const(indices)) {
        const QString key = collection ? collection->documentKeyAtIndex(index) : QString();
        auto document = key.isEmpty() ? nullptr : cachedDocument(key);
        if (!document)
            document = documentAtIndex(index, collectionKey);
        if (document)
            sources.append(document);
    }
    QVariantList keys;
    for (const auto &source : std::as_const(sources)) {
        const QString key = createDuplicateDocument(source);
        if (!key.isEmpty())
            keys.append(key);
    }
    const QVariantMap result{{kDocumentKeyArray, keys}, {kCollectionKeyKey, collectionKey}};
    platform::onMainThread([this, result] { postDocumentsDuplicatedNotification(result); });
}

QString RKOrganizerHandler::createDuplicateDocument(const std::shared_ptr<RKDocument> &source)
{
    source->saveDocument();
    const QString sourcePath = source->documentPath();
    if (!QFileInfo(sourcePath).isDir()) {
        platform::onMainThread([this] { sendDuplicateProgress(nullptr); });
        return {};
    }
    const QString name = generateUniqueNameForDuplicateDocument(source->documentName());
    const QString folder = QFileInfo(sourcePath).absolutePath();
    QVariantMap record;
    buildInformationFromDocument(*source, record);
    record.insert(kDocumentCreationDate, QDateTime::currentDateTime());
    record.remove(kDocumentKey);
    record.remove(kDocumentPublishType);
    record.insert(kDocumentName, name);
    std::shared_ptr<RKDocument> copy = makeDocument(record.value(kDocumentMediaType).toInt());
    buildDocument(copy, RKDocumentRecord::fromMap(record));
    copy->setDocumentPath(packageIn(folder, name));
    // The package comes first, complete or not at all: a crash then leaves at most a package without a
    // row, which a rebuild finds again, never a row without its package.
    if (!RKPackageFiles::replaceItemWithCopy(sourcePath, copy->documentPath())) {
        qCWarning(lcOrganizer) << "the package of" << source->documentName() << "could not be copied";
        removeDocumentName(name);
        platform::onMainThread([this] { sendDuplicateProgress(nullptr); });
        return {};
    }
    platform::onMainThread([this, copy] { addDocumentWithoutUIUpdate(copy); }, true);
    const int state = mDocumentAddingErrorState.load();
    QString key;
    if (state == kResultOK || state == kResultDone) {
        key = copy->documentKey();
        // The movie inside a movie copy is named after the copy; without that the copy is not whole.
        if (const auto movie = std::dynamic_pointer_cast<RKMovieDocument>(copy);
            movie && !movie->moveMovieFile(name)) {
            qCWarning(lcOrganizer) << "the movie of the copy" << name << "could not be renamed";
            database()->deleteDocumentForKey(key);
            {
                std::lock_guard guard(mLock);
                mDocumentList.erase(key);
            }
            key.clear();
        }
    }
    if (key.isEmpty()) {
        // No row: the copy and its name go again.
        QDir(copy->documentPath()).removeRecursively();
        removeDocumentName(name);
    }
    const bool made = !key.isEmpty();
    platform::onMainThread([this, copy, made] { sendDuplicateProgress(made ? copy : nullptr); });
    return key;
}

void RKOrganizerHandler::sendDuplicateProgress(const std::shared_ptr<RKDocument> &copy)
{
    center().post(kProgressNotification, this, {{KProgressType, 2}, {kStatus, copy != nullptr}});
}

void RKOrganizerHandler::postDocumentsDuplicatedNotification(const QVariantMap &result)
{
    const QString collectionKey = result.value(kCollectionKeyKey).toString();
    QStringList keys;
    for (const QVariant &key : result.value(kDocumentKeyArray).toList())
        keys.append(key.toString());
    const auto collection = collectionForKey(collectionKey);
    if (collection && !keys.isEmpty()) {
        if (collection->collectionType() == RKCollection::kPlain)
            database()->addDocumentKeys(keys, collectionKey);
        else if (collection->collectionType() == RKCollection::kSearch)
            database()->addDocumentKeys(keys, collection->parentCollectionKey());
    }
    QVariantMap info{{kDocumentUpdateState, 1}, {kDatabaseErrorState, mDocumentAddingErrorState.load()}};
    if (!keys.isEmpty())
        info.insert(kDocumentKey, keys.last());
    center().post(kHistoryUpdatedNotificationKey, this, info);
}

std::shared_ptr<RKDocument>
RKOrganizerHandler::createTemporaryDuplicateDocumentFromDocument(const std::shared_ptr<RKDocument> &source)
{
    if (!source)
        return nullptr;
    source->setDocumentSaveState(false);
    source->saveDocument();
    const QString sourcePath = source->documentPath();
    if (!QFileInfo(sourcePath).isDir())
        return nullptr;
    const QString name = generateUniqueNameForDuplicateDocument(source->documentName());
    QVariantMap record;
    buildInformationFromDocument(*source, record);
    record.insert(kDocumentCreationDate, QDateTime::currentDateTime());
    record.remove(kDocumentPublishType);
    record.insert(kDocumentName, name);
    record.insert(kDocumentKey, database()->generateDocumentKey());
    std::shared_ptr<RKDocument> copy = makeDocument(record.value(kDocumentMediaType).toInt());
    buildDocument(copy, RKDocumentRecord::fromMap(record));
    copy->setDocumentPath(packageIn(QFileInfo(sourcePath).absolutePath(), name));
    if (!RKPackageFiles::replaceItemWithCopy(sourcePath, copy->documentPath()))
        qCWarning(lcOrganizer) << "the temporary copy of" << source->documentName() << "could not be made";
    copy->setDocumentSaveState(false);
    copy->saveDocument();
    copy->beginLoad();
    return copy;
}

// Rename

QString RKOrganizerHandler::renameJournalPath() const
{
    return libraryFolder() + u'/' + kLibraryDatabaseFolder + u'/' + kRenameJournalFile;
}

int RKOrganizerHandler::renameDocument(const std::shared_ptr<RKDocument> &document, const QString &name)
{
    if (!document)
        return kRenameFailed;
    if (name.isEmpty())
        return kNameEmpty;
    for (const QChar c : name) {
        if (c == u'\n' || c == u'\r' || c == u':' || c == u'/')
            return kNameForbidden;
    }
    // A typed name becomes a package name as it stands, so anything else that cannot be one is refused.
    if (platform::safeFileName(name, kDocumentExtension.size() + 1) != name)
        return kNameForbidden;
    const QString oldPath = document->documentPath();
    const QString oldName = document->documentName();
    const QString folder = QFileInfo(oldPath).absolutePath();
    const QString newPath = packageIn(folder, name);
    if (QFileInfo::exists(newPath))
        return kNameExists;

    // The journal lets the next start finish a rename cut short between the package and the row.
    const QString journal = renameJournalPath();
    // Without it a rename cut short could not be finished, so none is started.
    platform::Error error;
    if (!platform::PropertyList::writeFile(QVariantMap{{kDocumentKey, document->documentKey()},
                                                       {kJournalOldName, oldName},
                                                       {kJournalNewName, name},
                                                       {kJournalFolder, folder}},
                                           journal, &error)) {
        qCWarning(lcOrganizer) << "the rename of" << oldPath
                               << "is not started: its journal cannot be written:"
                               << error.localizedDescription();
        return kRenameFailed;
    }
    const bool moved = document->renameWithName(name, newPath);
    int code = RKDatabaseInterface::kResultMisuse;
    if (moved || !document->documentSaveState())
        code = database()->updateDocumentName(name, document->documentKey());
    if (code != kResultDone) {
        // The row keeps the old name, so the package does too.
        if (moved && !document->renameWithName(oldName, oldPath))
            qCWarning(lcOrganizer) << "the package" << newPath
                                   << "could not be moved back after a failed rename";
        document->setDocumentName(oldName);
        document->setDocumentPath(oldPath);
        QFile::remove(journal);
        return kRenameFailed;
    }
    QFile::remove(journal);
    if (!moved) {
        document->setDocumentName(name);
        document->setDocumentPath(newPath);
    }
    removeDocumentName(oldName);
    {
        std::lock_guard guard(mLock);
        mDocumentNamesDictionary.insert(name);
    }
    notifyRenameWithInfo({{kDocumentUpdateState, 4},
                          {kDatabaseErrorState, kResultDone},
                          {kDocumentKey, document->documentKey()}});
    return kRenamed;
}

void RKOrganizerHandler::notifyRenameWithInfo(const QVariantMap &info)
{
    center().post(kHistoryUpdatedNotificationKey, this, info);
}

void RKOrganizerHandler::recoverInterruptedRename()
{
    const QString journal = renameJournalPath();
    if (!QFileInfo::exists(journal))
        return;
    const QVariantMap entry = platform::PropertyList::readFile(journal).toMap();
    const QString key = entry.value(kDocumentKey).toString();
    const QString folder = entry.value(kJournalFolder).toString();
    const QString oldName = entry.value(kJournalOldName).toString();
    const QString newName = entry.value(kJournalNewName).toString();
    // Whichever package exists is the one the row must name.
    QString stands;
    if (QFileInfo(packageIn(folder, newName)).isDir())
        stands = newName;
    else if (QFileInfo(packageIn(folder, oldName)).isDir())
        stands = oldName;
    if (!key.isEmpty() && !stands.isEmpty()) {
        RKDocumentRecord row;
        if (database()->readDocumentInfo(row, key) && row.name != stands) {
            qCWarning(lcOrganizer) << "finishing an interrupted rename of" << key << "to" << stands;
            if (database()->updateDocumentName(stands, key) != kResultDone)
                return;
        }
    }
    QFile::remove(journal);
}

// Export

void RKOrganizerHandler::exportDocument(const std::shared_ptr<RKDocument> &document, const QString &destPath,
                                        const QString &fileType)
{
    if (!document)
        return;
    if (!QFileInfo(document->documentPath()).isDir() && !document->isLoaded()) {
        center().post(kProgressNotification, document.get(), {{KProgressType, 1}, {kStatus, false}});
        return;
    }
    document->setExportInfo({{kExportURL, destPath}, {kExportType, fileType}});
    mOperationQueue.start([document] { document->exportDocument(); });
}

// Save

void RKOrganizerHandler::saveDocumentInSecondaryThread(const std::shared_ptr<RKDocument> &document)
{
    saveInSecondaryThread(document, {});
}

void RKOrganizerHandler::saveNewDocumentInSecondaryThread(const std::shared_ptr<RKDocument> &document,
                                                          std::function<void()> withdrawn)
{
    if (!document || !document->isLoaded())
        return;
    {
        std::lock_guard guard(mLock);
        mNewDocumentsSaving.insert(document.get());
    }
    // Whoever else saves it meanwhile (the library view when its selection changes) finds it withdrawn
    // once this save has failed.
    document->setWithdrawnIfFirstSaveFails();
    saveInSecondaryThread(document, [this, document, withdrawn = std::move(withdrawn)](bool saved) {
        {
            std::lock_guard guard(mLock);
            mNewDocumentsSaving.remove(document.get());
        }
        if (!saved)
            withdrawNewDocument(document, withdrawn);
    });
}

bool RKOrganizerHandler::isSavingNewDocument(const void *document) const
{
    std::lock_guard guard(mLock);
    return mNewDocumentsSaving.contains(document);
}

void RKOrganizerHandler::saveInSecondaryThread(const std::shared_ptr<RKDocument> &document,
                                               std::function<void(bool saved)> finished)
{
    if (!document || !document->isLoaded())
        return;
    const QString folder = libraryFolder() + u'/' +
                           (document->documentMediaType() == kDocumentMediaTypeMovie ? kLibraryVideosFolder
                                                                                     : kLibraryImagesFolder);
    if (!QDir().mkpath(folder)) {
        qCWarning(lcOrganizer) << "cannot make the library folder" << folder << "- the document is not saved";
        if (finished) {
            platform::onMainThread([finished] { finished(false); });
            return;
        }
        // Reported the way a failed save is, so the user learns that the changes are not on disk.
        center().post(KErrorWhileSavingDocumentNotification, document.get());
        return;
    }
    runWorker([this, document, finished = std::move(finished)] {
        saveDocument(document);
        if (finished)
            platform::onMainThread([finished, saved = document->documentSaveState()] { finished(saved); });
    });
}

void RKOrganizerHandler::withdrawNewDocument(const std::shared_ptr<RKDocument> &document,
                                             const std::function<void()> &withdrawn)
{
    qCWarning(lcOrganizer) << "the package of the new document" << document->documentName()
                           << "could not be written; the document leaves the library again";
    // Nothing of it is written after this, whoever asks (the editor letting it go saves it).
    document->setWithdrawn();
    if (withdrawn)
        withdrawn();
    const QString key = document->documentKey();
    const QStringList keys = key.isEmpty() ? QStringList() : QStringList{key};
    // A row that cannot be removed now stays noted, and goes at the next open.
    if (database()->deleteDocuments(keys) != kResultDone)
        qCWarning(lcOrganizer) << "the row of the withdrawn document" << key << "could not be removed";
    else if (!key.isEmpty())
        noteRowAwaitingPackage(key, false);
    destroyPackages({document}, keys);
    if (const auto library = collectionForKey(defaultCollectionKey()))
        library->deleteDocumentForKeys(keys);
    postDeletion(true, kResultDone);
}

void RKOrganizerHandler::saveDocument(const std::shared_ptr<RKDocument> &document)
{
    if (!document || !document->isLoaded())
        return;
    document->saveDocument();
    if (document->documentSaveState() && platform::isFolder(document->documentPath()))
        noteRowAwaitingPackage(document->documentKey(), false);
    // A saved document that is not being edited gives its contents back until it is shown again.
    // Asked again on the main thread: the document may have become the editor's while it was written.
    if (document->documentSaveState() && !isActiveDocument(document.get()))
        platform::onMainThread([this, document] {
            if (!isActiveDocument(document.get()))
                document->unloadDocument();
        });
}

void RKOrganizerHandler::documentPaths(QStringList &paths, const QStringList &documentKeys)
{
    for (const QString &key : documentKeys) {
        const auto document = documentForKey(key);
        if (!document)
            continue;
        // A document not loaded in this run holds nothing its package lacks (its view state is the
        // package's too): only a missing package or loaded, unsaved contents are written.
        if (!QFileInfo(document->documentPath()).isDir() ||
            (document->isLoaded() && !document->documentSaveState()))
            document->saveDocument();
        paths.append(document->documentPath());
    }
}

void RKOrganizerHandler::saveData()
{
    // Duplicates and saves still running must end first: they insert rows and write packages, and the
    // ones that wait for the main thread are served while we wait here.
    const bool onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
    while (mRunningWorkers.load() > 0) {
        if (onMain)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        else
            QThread::msleep(5);
    }
    mOperationQueue.waitForDone();
    std::vector<std::shared_ptr<RKDocument>> documents;
    {
        std::lock_guard guard(mLock);
        for (const auto &[key, document] : mDocumentList)
            documents.push_back(document);
    }
    for (const auto &document : documents) {
        if (const auto movie = std::dynamic_pointer_cast<RKMovieDocument>(document))
            movie->setShouldSaveMovie(false);
        if (document->isLoaded())
            document->saveDocument();
    }
    database()->saveDatabaseInfo();
    database()->closeDatabase();
    saveSortCriteriaInfo();
}
