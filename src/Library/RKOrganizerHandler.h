#pragma once

#include "Document/RKDocumentLibraryServices.h"
#include "Library/RKDocumentDuplicator.h"
#include "Library/RKDocumentLoads.h"
#include "Library/RKDocumentNaming.h"
#include "Library/RKDocumentRecord.h"
#include "Library/RKDocumentRenamer.h"
#include "Library/RKDocumentSaver.h"
#include "Library/RKLibraryCollections.h"
#include "Library/RKLibraryImporter.h"
#include "Library/RKLibraryRecovery.h"
#include "Library/RKLibrarySortCriteria.h"
#include "Library/RKLibraryTrash.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>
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
class RKLibraryWorkers;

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

// The one library controller of the main application: every other part of the program reaches library
// documents through it, by key or by collection and index. It keeps the documents it has materialised and
// the names in use, owns the collections, names new documents and gives them their package paths inside
// the library, writes their metadata into the library database and loads their contents in the background.
//
// The work is done by its roles, each a class of its own that the organizer is made of and wires to itself:
// the collections and smart collections (RKLibraryCollections), naming and package paths (RKDocumentNaming),
// loading contents (RKDocumentLoads), the sort criteria (RKLibrarySortCriteria), repair after a crash
// (RKLibraryRecovery), rename (RKDocumentRenamer), deletion and the trash (RKLibraryTrash), saving and export
// (RKDocumentSaver), duplicates (RKDocumentDuplicator) and the import of outside files (RKLibraryImporter).
// It keeps the document cache itself, and its callers reach every role through it.
//
// Used from the main thread and from the library's workers: one lock guards the document cache, the name
// index and the duplicate flag. Database inserts of new documents and the notifications for the views
// happen on the main thread.
class RKOrganizerHandler : public RKDocumentLibraryServices,
                           public RKLibraryCollections,
                           public RKDocumentNaming,
                           public RKDocumentLoads,
                           public RKLibrarySortCriteria,
                           public RKLibraryRecovery,
                           public RKDocumentRenamer,
                           public RKLibraryTrash,
                           public RKDocumentSaver,
                           public RKDocumentDuplicator,
                           public RKLibraryImporter {
public:
    static constexpr int kResultOK = 0;
    static constexpr int kResultDone = 101;
    // The answer of addDocument when the row was inserted.
    static constexpr int kDocumentAdded = kResultDone;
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
    // What the roles answer for the documents that reach the library through its services.
    QString documentName(const RKDocument *document) override;
    void setDocumentPath(const std::shared_ptr<RKDocument> &document) override;
    void loadDocument(const std::shared_ptr<RKDocument> &document) override;
    int renameDocument(const std::shared_ptr<RKDocument> &document, const QString &name) override;
    void exportDocument(const std::shared_ptr<RKDocument> &document, const QString &destPath,
                        const QString &fileType) override;
    void saveDocumentInSecondaryThread(const std::shared_ptr<RKDocument> &document) override;
    void saveNewDocumentInSecondaryThread(const std::shared_ptr<RKDocument> &document,
                                          std::function<void()> withdrawn) override;
    void addImages(const QStringList &paths, const std::shared_ptr<RKImageDocument> &activeDocument,
                   QPointF point) override;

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

private:
    friend class RKDocumentDuplicator;
    friend class RKDocumentLoads;
    friend class RKDocumentNaming;
    friend class RKDocumentRenamer;
    friend class RKDocumentSaver;
    friend class RKLibraryCollections;
    friend class RKLibraryImporter;
    friend class RKLibraryRecovery;
    friend class RKLibraryTrash;
    RKOrganizerHandler();
    std::shared_ptr<RKDocument> makeDocument(int mediaType) const;
    // Runs the work on a detached thread that saveData waits for.
    void runWorker(std::function<void()> work);
    std::shared_ptr<RKDocument> cachedDocument(const QString &key) const;
    // Forgets the documents of the keys (their rows are gone).
    void forgetDocuments(const QStringList &keys);
    std::shared_ptr<RKDatabaseInterface> database() const;
    std::shared_ptr<RKDocument> materialize(const QString &key, bool cache);
    std::shared_ptr<RKDocument> documentFromRecord(const RKDocumentRecord &record, bool cache);
    int lastAddingState() const { return mDocumentAddingErrorState.load(); }
    std::recursive_mutex &lock() const { return mLock; }

    // The library's four locks are taken in one order, and a thread holding one takes only those after it:
    // the collections manager's, the database's, the organizer's, a collection's. The organizer's and a
    // collection's guard their own fields only and are held across no call that locks anything else. The
    // roles guard their fields with the organizer's lock.
    mutable std::recursive_mutex mLock;
    std::unordered_map<QString, std::shared_ptr<RKDocument>> mDocumentList;
    std::shared_ptr<RKUndoManager> mOrganizerUndoManager;
    std::atomic<int> mDocumentAddingErrorState{kResultDone};
    std::atomic<const void *> mActiveDocument{nullptr};
    DocumentCreator mDocumentCreator;
    std::unique_ptr<RKLibraryWorkers> mWorkers;
};
