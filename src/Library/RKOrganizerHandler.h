#pragma once

#include "Document/RKDocumentLibraryServices.h"
#include "Library/RKCollectionsManager.h"
#include "Library/RKDocumentRecord.h"
#include "Platform/Foundation/FileSyncQueue.h"
#include "Platform/Foundation/OperationQueue.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariantList>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

class RKDatabaseBuilderDelegate;
class RKOrganizerHandler;
class RKDocument;
class RKDocumentLoadRequest;
class RKImageDocument;
class RKDatabaseInterface;
class RKUndoManager;

namespace platform {
struct Notification;
}

inline const QString kHistoryUpdatedNotificationKey = QStringLiteral("HistoryUpdatedNotificationKey");
inline const QString KNewDocumentIscreatedNotification = QStringLiteral("KNewDocumentIscreatedNotification");
inline const QString kSetActiveDocumentSettingNotification =
    QStringLiteral("SetActiveDocumentSettingNotification");
inline const QString kDatabaseErrorState = QStringLiteral("DatabaseErrorState");
inline const QString kSelectionNeedsToBeChanged = QStringLiteral("SelectionNeedsToBeChanged");
inline const QString kRefreshBrowser = QStringLiteral("RefreshBrowser");
inline const QString kDocumentImportIsCancelled = QStringLiteral("DocumentImportIsCancelled");
inline const QString kRedoDocumentDelete = QStringLiteral("RedoDocumentDelete");
inline const QString kDocumentImportErrorState = QStringLiteral("DocumentImportErrorState");
inline const QString kSortOrderKey = QStringLiteral("SortOrder");
inline const QString kSortFieldKey = QStringLiteral("SortField");
inline const QString kPrefixFormatKey = QStringLiteral("PrefixFormat");
inline const QString kDocumentNameTypeKey = QStringLiteral("DocumentNameType");
// What the preferences register for the naming settings; used when nothing is registered.
inline const QString kDefaultPrefixFormat = QStringLiteral("Ravik_Capture ");
inline constexpr int kDefaultDocumentNameType = 1;

// The view that shows an import's progress; told when the organizer has to stop the batch.
class RKImportCallback {
public:
    virtual ~RKImportCallback() = default;
    virtual void stopImporting(RKOrganizerHandler *organizer) = 0;
};

// The one library controller of the main application: every other part of the program reaches library
// documents through it, by key or by collection and index. It keeps the documents it has materialised and
// the names in use, owns the collections, names new documents and gives them their package paths inside
// the library, writes their metadata into the library database and loads their contents in the background.
//
// Used from the main thread and from the library's workers: one lock guards the document cache, the name
// index and the duplicate flag. Database inserts of new documents and the notifications for the views
// happen on the main thread.
class RKOrganizerHandler : public RKDocumentLibraryServices {
public:
    static constexpr int kResultOK = 0;
    static constexpr int kResultDone = 101;
    // The answer of addDocument when the row was inserted.
    static constexpr int kDocumentAdded = kResultDone;
    // At most this many document loads wait; a newer request displaces the oldest.
    static constexpr int kMaximumPendingLoads = 3;
    static constexpr qsizetype kNotFound = std::numeric_limits<qsizetype>::max();

    using DocumentCreator = std::function<std::shared_ptr<RKDocument>(int mediaType)>;

    static RKOrganizerHandler *sharedOrganizerHandler();

    RKOrganizerHandler(const RKOrganizerHandler &) = delete;
    RKOrganizerHandler &operator=(const RKOrganizerHandler &) = delete;
    ~RKOrganizerHandler() override;

    // Makes the document objects of database rows by media type; without one, the shared document creator
    // makes them, and a kind it cannot make yet is a document of the base class.
    void setDocumentCreator(DocumentCreator creator);

    // Library lifetime.
    // Reads the collections; true when the library has at least one. Documents then write their metadata
    // through this organizer, and finished imports reach it (one registration however often it loads).
    bool loadData();
    bool isSessionClosed() const;
    // Undo and redo of library deletions.
    RKUndoManager *undoManager() const { return mOrganizerUndoManager.get(); }
    std::shared_ptr<RKUndoManager> sharedUndoManager() const { return mOrganizerUndoManager; }
    // Forgets every document, name and collection (a library that is opened again starts clean).
    void resetLibraryState();

    // Documents.
    std::shared_ptr<RKDocument> documentForKey(const QString &key);
    std::shared_ptr<RKDocument> documentAtIndex(qsizetype index, const QString &collectionKey);
    QList<std::shared_ptr<RKDocument>> documentAtIndices(const QList<qsizetype> &indices,
                                                         const QString &collectionKey);
    // The documents of the keys that exist, in the keys' order. Kept, they are the ones documentAtIndex
    // answers from then on; otherwise a document not built yet is built for the caller alone (what a view
    // shows of it), and the organizer keeps nothing of it.
    QList<std::shared_ptr<RKDocument>> documentsForKeys(const QStringList &keys, bool keep = true);
    // The document the organizer keeps for the key, if it built one.
    std::shared_ptr<RKDocument> keptDocumentForKey(const QString &key) const;
    QStringList documentKeysAtIndices(const QList<qsizetype> &indices, const QString &collectionKey);
    std::shared_ptr<RKDocument> documentForKey(const QString &key, const QString &collectionKey);
    bool areDocumentsPresentInCollectionForKey(const QList<std::shared_ptr<RKDocument>> &documents,
                                               const QString &collectionKey);
    qsizetype indexOfDocument(const std::shared_ptr<RKDocument> &document, const QString &collectionKey);
    size_t documentCount() const;
    QSet<QString> documentNameDictionary() const;

    void buildInformationFromDocument(const RKDocument &document, QVariantMap &record) const;
    void buildDocument(const std::shared_ptr<RKDocument> &document, const RKDocumentRecord &record);

    // Inserts the document's row on the main thread (the caller waits) and caches the document; answers
    // 101 when added (the document then carries its new key), any other value on failure.
    int addDocument(const std::shared_ptr<RKDocument> &document) override;
    // The editor's document, as the engine last announced it; asked from workers too.
    bool isActiveDocument(const RKDocument *document) const override;
    // The artwork store's picture for a document whose package or thumbnail is missing.
    QImage notAvailableImage() const override;
    void addDocumentInMainThread(const std::shared_ptr<RKDocument> &document);
    void addDocumentWithoutUIUpdate(const std::shared_ptr<RKDocument> &document) override;
    // Duplicate, rename, export and save.
    // Copies the documents at the indexes on a worker; the views learn of each copy by progress
    // notifications and of the whole by one history notification.
    void createDuplicateDocumentFromIndexes(const QList<qsizetype> &indices, const QString &collectionKey);
    // The key of the copy (its package and row both made), or null. Runs on the duplicate worker.
    QString createDuplicateDocument(const std::shared_ptr<RKDocument> &source);
    void postDocumentsDuplicatedNotification(const QVariantMap &result);
    void sendDuplicateProgress(const std::shared_ptr<RKDocument> &copy);
    // A copy outside the database for an export of the document as it is now; null without a package.
    std::shared_ptr<RKDocument>
    createTemporaryDuplicateDocumentFromDocument(const std::shared_ptr<RKDocument> &source);
    enum RenameResult {
        kRenamed = 0,
        kNameExists = 1,
        kNameEmpty = 2,
        kNameForbidden = 3,
        kRenameFailed = 4
    };
    int renameDocument(const std::shared_ptr<RKDocument> &document, const QString &name) override;
    void notifyRenameWithInfo(const QVariantMap &info);
    void exportDocument(const std::shared_ptr<RKDocument> &document, const QString &destPath,
                        const QString &fileType) override;
    // Writes a loaded document's package on a worker thread, then unloads it unless it is being edited.
    void saveDocumentInSecondaryThread(const std::shared_ptr<RKDocument> &document) override;
    void saveNewDocumentInSecondaryThread(const std::shared_ptr<RKDocument> &document,
                                          std::function<void()> withdrawn) override;
    // While the first save of a new document runs: its failure is told by whoever added it.
    bool isSavingNewDocument(const void *document) const;
    void saveDocument(const std::shared_ptr<RKDocument> &document);
    void documentPaths(QStringList &paths, const QStringList &documentKeys);
    // At quit: lets the workers finish, saves every document, then the counters, and closes the database.
    void saveData();
    // Finishes a rename that a crash interrupted, so the row names the package that exists.
    void recoverInterruptedRename();
    // What an import or a capture cut short left in the library: half-made packages in the staging folder
    // and half copies beside the packages go, a whole package that has no row gets one (a capture on disk
    // is a capture in the library), and the row of a new document whose package never came goes (a kill or
    // a full disk left it). True when rows were added or removed.
    bool adoptUnlistedPackages();
    // The names of the documents whose rows have no package in the library (an older library's copy that
    // did not bring one over); empty when the rows cannot be read.
    QStringList documentNamesWithoutPackage();
    // Notes (or forgets) a new document's row whose package is not written yet, in the settings, so that
    // the note outlives a kill.
    void noteRowAwaitingPackage(const QString &key, bool awaiting);
    // Removes the noted rows that none of the packages found in the library's folders stands for and whose
    // package is certainly not there, then forgets the notes; true when rows went.
    bool removeRowsOfGonePackages(const QString &library, const QSet<QString> &packageNames);

    // Loading contents: one at a time, at most kMaximumPendingLoads waiting.
    void loadDocument(const std::shared_ptr<RKDocument> &document) override;
    std::shared_ptr<RKDocumentLoadRequest>
    checkIfDocExists(const std::shared_ptr<RKDocument> &document) const;
    qsizetype numberOfPendingLoads() const;

    // Collections.
    RKCollectionsManager &collectionsManager() { return mCollectionsManager; }
    std::shared_ptr<RKCollection> collectionForKey(const QString &key) const;
    int32_t collectionTypeForKey(const QString &key) const;
    QString parentCollectionKeyForCollectionKey(const QString &key) const;
    qsizetype numberOfDocumentsFromCollectionForKey(const QString &key);
    void collectionListForDisplay(QVariantList &records);
    void collectionInfo(QVariantMap &record, const QString &collectionKey);
    int createCollectionWithInfo(QVariantMap &record);
    int renameCollectionWithInfo(const QVariantMap &record);
    int duplicateCollectionWithInfo(QVariantMap &record);
    int deleteCollectionForKey(const QString &key);
    // An ended search: it would otherwise keep its key list until quit.
    void removeSearchCollectionForKey(const QString &key);
    QString trashCollectionKey() const;
    QString defaultCollectionKey() const;
    QString collectionKeyForCollectionWithName(const QString &name) const;
    bool areDocumentsInTrash();
    void setEnableLazyListing(bool enable);
    int smartCollectionIsEditedWithInfo(const QVariantMap &info);

    // Deletion, the trash and their undo. Each answers the first failing database code, else 101; undo
    // and redo are registered for exactly the documents that moved.
    int deleteDocumentAtIndices(const QList<qsizetype> &indices, const QString &collectionKey);
    int deleteDocumentAtIndex(qsizetype index, const QString &collectionKey);
    int deleteDocumentForKey(const QString &key, const QString &collectionKey);
    void deleteDocumentForKeys(const QStringList &keys, const QString &collectionKey);
    void undoDeleteDocumentForKeys(const QStringList &keys, const QString &collectionKey);
    void undoDeleteDocumentForKey(const QString &key, const QString &collectionKey);
    int optionDeleteDocumentAtIndices(const QList<qsizetype> &indices, const QString &collectionKey);
    int optionDeleteDocumentAtIndex(qsizetype index, const QString &collectionKey);
    int optionDeleteDocumentForKey(const QString &key, const QString &collectionKey);
    void optionDeleteDocumentForKeys(const QStringList &keys, const QString &collectionKey);
    void undoOptionDeleteDocumentForKeys(const QStringList &keys, const QString &collectionKey);
    void undoOptionDeleteDocumentForKey(const QString &key, const QString &collectionKey);
    int emptyTrash();
    int deleteSelectedDocuments(const QList<std::shared_ptr<RKDocument>> &documents);
    int restoreToOriginal();
    int restoreSToOriginalelectedDocumentsWithKeys(const QStringList &keys);
    int addDocumentForKeys(const QStringList &keys, const QString &sourceCollectionKey,
                           const QString &targetCollectionKey);
    void addDocumentFromDefaultCollection(const QString &documentKey, const QString &collectionKey);

    // Sort criteria of every list: "SortOrder" (25 ascending) and "SortField".
    QVariantMap sortCriteriaInfo() const;
    void loadSortCriteriaInfo();
    void saveSortCriteriaInfo();
    void updateOrderInfoForTag(int tag);
    void updateFieldInfoForTag(int tag);

    // Names and paths. Names from outside are reduced to one safe file name: packages always land inside
    // the library's Images or Videos folder.
    QString documentNameTimeStampFormat() const;
    QString documentName(const RKDocument *document) override;
    QString generateUniqueNameForDocumentGivenName(const QString &name);
    QString generateUniqueNameForDuplicateDocument(const QString &name);
    void setDocumentPath(const std::shared_ptr<RKDocument> &document) override;
    QString newDocumentPath(bool create);
    static QString movieDocumentPath(const QString &packagePath);
    static bool isCharacterValid(const QString &text);
    // Frees a name (permanent deletion, rename, a cancelled import).
    void removeDocumentName(const QString &name);
    QString libraryFolder() const;

    // Metadata written into the document's row; the int answers are database result codes.
    void updateDocumentAnnotationState(bool annotated, const QString &documentKey) override;
    void updateDocumentPublishType(const QVariantList &shareCodes, const QString &documentKey) override;
    void updateDocumentUploadURLInfo(const QVariantMap &uploadURLs, const QString &documentKey) override;
    int updateDocumentType(qint64 type, const QString &documentKey) override;
    int updateDocumentMediaType(qint64 mediaType, const QString &documentKey) override;
    int updateDocumentTags(const QStringList &tags, const QString &documentKey) override;
    int updateDocumentDescription(const QString &description, const QString &documentKey) override;
    int updateDocumentTitle(const QString &title, const QString &documentKey) override;
    int updateDocumentURL(const QString &url, const QString &documentKey) override;
    // The size as text: width and height in braces, "{640, 480}".
    int updateDocumentSize(const QString &sizeText, const QString &documentKey) override;
    int updateDocumentDuration(qint64 seconds, const QString &documentKey) override;
    int updateDocumentCreationDate(const QDateTime &date, const QString &documentKey) override;
    int updateDocumentMovieName(const QString &movieName, const QString &documentKey) override;
    int updateDocumentDurationString(const QString &durationString, const QString &documentKey);
    int updateDocumentName(const QString &name, const QString &documentKey);

    // Import of files.
    // The least free space an import leaves on the library's volume: 64 MiB.
    static constexpr double kMinimumSpaceForRecording = 67108864.0;
    // Free bytes of the volume holding a path, nothing when it cannot be asked; tests make a full disk.
    using FreeSpaceSource = std::function<std::optional<qint64>(const QString &path)>;
    void setFreeSpaceSource(FreeSpaceSource source);
    // True unless the library's volume has less than the minimum free; true as well when it cannot be told.
    bool checkForDiskSpace() const;
    // Batch kinds: a drop on the browser, a paste.
    static constexpr int kImportBatch = 0;
    static constexpr int kPasteBatch = 7;
    // The creation type of imported documents.
    static constexpr int kImportedDocumentType = 3;
    static constexpr int kImportFailed = -3;
    // Brings files (paths or file URLs: images, movies, document packages) into the library on a worker;
    // the views follow it through "ProgressNotification" and the batch end's notifications. The first entry
    // is processed last. Called on the main thread after the progress view made itself the callback.
    void importDocumentsAtPath(const QVariantList &entries, int type);
    void setCallback(std::shared_ptr<RKImportCallback> receiver);
    std::shared_ptr<RKImportCallback> callback() const;
    // The user stopped the batch: what still waits on the import queue never runs.
    void stopImportAction();
    QList<std::shared_ptr<RKDocument>> cancelledImportDocuments() const;
    // The files of the last batch that did not become documents, in the order they failed.
    QStringList failedImportPaths() const;
    // Each of them as the person is told of it: its name, and why it was refused when that is known
    // ("shot.mov — not a movie this program can play").
    QStringList failedImportNames() const;
    // The packages of the last batch that became documents whose picture is missing (their document names
    // a picture outside the package, or one that is not there).
    QStringList picturelessImportNames() const;
    // Imports one file dropped on the application's icon, on the caller's thread; null when it fails.
    std::shared_ptr<RKDocument> createDocumentWhenDroppedOnDockIcon(const QString &path);
    // Places image files (or the pictures of packages) into the open image document, the last path at the
    // point and each one before it 10 to the right and 10 lower; the last placed becomes the selection.
    void addImages(const QStringList &paths, const std::shared_ptr<RKImageDocument> &activeDocument,
                   QPointF point) override;
    // Copies the packages of an older library folder into the library's Images folder.
    void copyImagesFromPath(const QString &oldFolder, const QString &libraryFolder,
                            RKDatabaseBuilderDelegate *delegate);
    void updateThumbnailAtPath(const QString &packagePath);
    // How the import's alert reaches the user; without one it is logged.
    using AlertPresenter =
        std::function<void(const QString &title, const QString &message, const QString &button)>;
    void setAlertPresenter(AlertPresenter presenter);
    // A file's import finished (its document posted "DocumentIsImported" with "Status").
    void documentIsImported(const platform::Notification &notification);
    // Waits until the import worker and queue are idle and the imported files are on the disk (serving the
    // main thread meanwhile when on it).
    void waitForImports();

private:
    RKOrganizerHandler();
    void updateUIAfterImport(int mediaType, int errorState);
    // A file's import report as it reached the main thread, and its row's result once it has one.
    struct ImportReport {
        std::shared_ptr<RKDocument> document;
        bool status = false;
        std::optional<int> addingState;
    };
    // Takes the reports that came together, storing the rows of their documents in one commit.
    void takeImportReports();
    void handleImportReport(const ImportReport &report);
    void importDocument(const QVariantList &arguments);
    std::shared_ptr<RKDocument> createDocument(const QString &path, int type);
    // Copies a package into the library and adds it; null (and no copy left) when that fails.
    std::shared_ptr<RKDocument> copyPackageIntoLibrary(const QString &path);
    std::shared_ptr<RKDocument> createAndReadDocumentSummary(const QString &path, int mediaType);
    std::shared_ptr<RKDocument> documentFromPath(const QString &path);
    void createDocumentUsingThreadPool(const std::shared_ptr<RKDocument> &document);
    void startImportAction(const std::shared_ptr<RKDocument> &document);
    void appendTagsToDocument(const std::shared_ptr<RKDocument> &document, const QString &path);
    void sendProgrss(const std::shared_ptr<RKDocument> &document, int type);
    void updateDocNameListWhenImportCancelled();
    // Ends the batch for the progress view: it is told to stop and forgotten.
    void stopCallback();
    void showImportErrorAlert();
    void noteFailedImport(const QString &path, const QString &reason = {});
    // Notes a package just copied in whose document's picture is not inside it.
    void notePicturelessPackage(const std::shared_ptr<RKDocument> &document);
    // Removes what a failed import left of a document that never got a row.
    void discardFailedImport(const std::shared_ptr<RKDocument> &document);
    void duplicateInSecondaryThread(const QVariantMap &request);
    std::shared_ptr<RKDocument> makeDocument(int mediaType) const;
    // Runs the work on a detached thread that saveData waits for.
    void runWorker(std::function<void()> work);
    // Saves on a worker; finished, when given, hears on the main thread whether the package was written.
    void saveInSecondaryThread(const std::shared_ptr<RKDocument> &document,
                               std::function<void(bool saved)> finished);
    // Takes a new document whose package could not be written out of the library: its row, its
    // half-written package and its place in the library's collection.
    void withdrawNewDocument(const std::shared_ptr<RKDocument> &document,
                             const std::function<void()> &withdrawn);
    QString renameJournalPath() const;
    std::shared_ptr<RKDocument> cachedDocument(const QString &key) const;
    void cancelPendingLoad(const std::shared_ptr<RKDocument> &document);
    // True for the trash and for a search in it: deletions there are permanent.
    bool isTrashOrSearchInTrash(const QString &collectionKey) const;
    void postDeletion(bool alsoSelection, int errorState);
    // Gives up the packages of documents whose rows are gone, and their names and cache entries.
    void destroyPackages(const QList<std::shared_ptr<RKDocument>> &documents, const QStringList &keys);
    std::shared_ptr<RKDatabaseInterface> database() const;
    std::shared_ptr<RKDocument> materialize(const QString &key, bool cache);
    std::shared_ptr<RKDocument> documentFromRecord(const RKDocumentRecord &record, bool cache);
    void documentIsLoadeIntoMemory(const void *document);
    bool isNameTaken(const QString &candidate) const;
    QString uniqueName(const QString &base);
    QString getNameForDocumentCopy(const QString &startText, qint64 startNumber);

    // The library's four locks are taken in one order, and a thread holding one takes only those after it:
    // the collections manager's, the database's, the organizer's, a collection's. The organizer's and a
    // collection's guard their own fields only and are held across no call that locks anything else.
    mutable std::recursive_mutex mLock;
    RKCollectionsManager mCollectionsManager;
    std::unordered_map<QString, std::shared_ptr<RKDocument>> mDocumentList;
    QSet<QString> mDocumentNamesDictionary;
    QSet<const void *> mNewDocumentsSaving;
    QThreadPool mDocumentLoadQueue;
    QThreadPool mOperationQueue;
    std::atomic<int> mRunningWorkers{0};
    QList<std::shared_ptr<RKDocumentLoadRequest>> mDocumentsPendingForLoad;
    std::shared_ptr<RKUndoManager> mOrganizerUndoManager;
    std::atomic<int> mCountOfImports{0};
    std::atomic<int> mDocumentAddingErrorState{kResultDone};
    std::atomic<const void *> mActiveDocument{nullptr};
    std::shared_ptr<RKDocument> mLastImportedDocument;
    std::atomic<int> mImportError{0};
    std::atomic<bool> importCancelled{false};
    std::atomic<bool> importError{false};
    bool creatingDuplicateDoc = false;
    DocumentCreator mDocumentCreator;
    FreeSpaceSource mFreeSpaceSource;
    // Flushes imported packages while the queue goes on with the next files; outlives the queue.
    platform::FileSyncQueue mImportDurability;
    platform::OperationQueue queue{2};
    QList<std::shared_ptr<RKDocument>> mCancelledImportDocList;
    QStringList mFailedImportPaths;
    QHash<QString, QString> mFailedImportReasons;
    QStringList mPicturelessImports;
    // The file each queued import came from: the document forgets it once its import ends.
    QHash<const RKDocument *, QString> mImportSources;
    std::shared_ptr<RKImportCallback> mCallback;
    AlertPresenter mAlertPresenter;
    std::atomic<int> mRunningImports{0};
    QList<ImportReport> mImportReports; // main thread only

    mutable std::mutex mSortLock;
    QVariantMap mSortCriteriaInfo;
};
