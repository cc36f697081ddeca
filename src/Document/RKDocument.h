#pragma once

#include "Document/RKDocumentInfo.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/XmlParserDelegate.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QMutex>
#include <QPointF>
#include <QRectF>
#include <QRecursiveMutex>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>

class RKXmlWriter;

namespace platform {
class FileSyncQueue;
class XmlParser;
} // namespace platform

// One library item: a package folder on disk and this object in memory. The base keeps what every kind
// shares (paths, key, metadata, view state, thumbnail, the load, save, import and export sequences);
// content lives in the subclasses, whose hooks the base calls.
//
// Documents are shared: make them with std::make_shared, because work handed to the main thread holds only
// a weak reference. The document's lock (documentLock()) is held while it is parsed, written, drawn and
// unloaded, so none of these ever overlap.
class RKDocument : public platform::XmlParserDelegate, public std::enable_shared_from_this<RKDocument> {
public:
    // Thumbnails fit within this box.
    static constexpr QSizeF kThumbnailBox{640, 480};

    RKDocument();
    // A document that will import the file.
    explicit RKDocument(const QString &importFilePath);
    ~RKDocument() override;

    RKDocument(const RKDocument &) = delete;
    RKDocument &operator=(const RKDocument &) = delete;

    // Media type of a package (from its summary) or of a content file (by its extension).
    static int documentTypeFromFilepath(const QString &path);

    QRecursiveMutex &documentLock() const { return mLock; }

    // Identity, paths and metadata.
    QString documentPath() const;
    void setDocumentPath(const QString &path);
    QString documentKey() const;
    void setDocumentKey(const QString &key);
    RKDocumentInfo &documentInfo() { return mDocumentInfo; }
    const RKDocumentInfo &documentInfo() const { return mDocumentInfo; }
    QString documentName() const { return mDocumentInfo.documentName(); }
    void setDocumentName(const QString &name) { mDocumentInfo.setDocumentName(name); }
    QDateTime creationDate() const { return mDocumentInfo.documentCreationDate(); }
    void setCreationDate(const QDateTime &date) { mDocumentInfo.setDocumentCreationDate(date); }
    QString documentURL() const { return mDocumentInfo.documentURL(); }
    void setDocumentURL(const QString &url) { mDocumentInfo.setDocumentURL(url); }
    QString documentDescription() const { return mDocumentInfo.documentDescription(); }
    void setDocumentDescription(const QString &text) { mDocumentInfo.setDocumentDescription(text); }
    int documentMediaType() const { return mDocumentInfo.documentMediaType(); }
    void setDocumentMediaType(int mediaType) { mDocumentInfo.setDocumentMediaType(mediaType); }
    int documentType() const { return mDocumentInfo.documentType(); }
    void setDocumentType(int type) { mDocumentInfo.setDocumentType(type); }
    QStringList documentTags() const { return mDocumentInfo.documentTags(); }
    void setDocumentTags(const QStringList &tags) { mDocumentInfo.setDocumentTags(tags); }
    QString documentTitle() const { return mDocumentInfo.documentTitle(); }
    void setDocumentTitle(const QString &title) { mDocumentInfo.setDocumentTitle(title); }
    virtual QSizeF documentSize() const;
    // Movies only: the movie file's name inside the package and the duration as shown; empty for images
    // and until known. Kept here so a row's values survive whichever class stands for the document.
    virtual QString movieName() const;
    virtual void setMovieName(const QString &name);
    virtual QString durationString() const;
    virtual void setDurationString(const QString &text);
    // The preview generator keeps no metadata record: it reports no tags.
#ifdef RAVIK_PREVIEW_BUILD
    QStringList tagNames() const
    {
        return {};
    }
#else
    QStringList tagNames() const
    {
        return mDocumentInfo.documentTags();
    }
#endif

    bool isDocumentInTrash() const
    {
        return mDocumentIsInTrash;
    }
    void setDocumentIsInTrash(bool inTrash)
    {
        mDocumentIsInTrash = inTrash;
    }
    bool isDocumentAnnotated() const
    {
        return mDocumentIsAnnotated;
    }
    void setDocumentIsAnnotated(bool annotated)
    {
        mDocumentIsAnnotated = annotated;
    }
    // Memory and the library row.
    void updateDocumentAnnotationState(bool annotated);

    QByteArray webArchive() const;
    void setWebArchive(const QByteArray &archive);
    void setWebPageName(const QString &name);
    // The last web archive at the package's top level in listing order; null when there is none.
    QString webArchivePath() const;
    // The archive's file name inside the package for the page name (reduced to a safe file name).
    static QString webArchiveFileName(const QString &pageName);

    int selectedAction() const
    {
        return mSelectedAction;
    }
    void setSelectedAction(int action)
    {
        mSelectedAction = action;
    }

    // Load state.
    bool isLoaded() const
    {
        return mDocumentLoaded;
    }
    void setIsDocLoaded(bool loaded)
    {
        mDocumentLoaded = loaded;
    }
    int progress() const
    {
        return mProgress;
    }
    platform::Error documentLoadError() const;
    void setError(const platform::Error &error);
    bool documentSaveState() const
    {
        return mDocumentIsSaved;
    }
    void setDocumentSaveState(bool saved)
    {
        mDocumentIsSaved = saved;
    }
    QString versionNumber() const;
    virtual void setVersionNumber(const QString &version);
    bool isDirty() const
    {
        return mIsDirty;
    }
    // A package of a newer format, or one whose last load failed: it is never written to.
    bool isPackageRefused() const
    {
        return mPackageRefused;
    }
    // True when the package's document XML carries a format version newer than this build's.
    static bool isNewerFormat(const QString &packagePath);
    // A new document whose first save failed leaves the library again: nothing of it is written after.
    bool isWithdrawn() const
    {
        return mWithdrawn;
    }
    void setWithdrawn()
    {
        mWithdrawn = true;
    }
    // Set before a new document's first save: if that save fails, the document is withdrawn while the
    // save still holds its lock, so a save that waited for it writes nothing.
    void setWithdrawnIfFirstSaveFails()
    {
        mWithdrawOnFailedSave = true;
    }

    // View state.
    double zoomRatioInPercentage() const
    {
        return mZoomRatioInPercentage;
    }
    void setZoomRatioInPercentage(double zoom);
    QPointF scrollPointRatio() const
    {
        return mScrollPointRatio;
    }
    void setScrollPointRatio(QPointF ratio);
    double documentScaleFactor() const
    {
        return mDocumentScaleFactor;
    }
    void setDocumentScaleFactor(double factor)
    {
        mDocumentScaleFactor = factor;
    }
    bool zoomLocked() const
    {
        return mZoomLocked;
    }
    void setZoomLocked(bool locked)
    {
        mZoomLocked = locked;
    }
    bool customZoomed() const
    {
        return mCustomZoomed;
    }
    void setCustomZoomed(bool custom)
    {
        mCustomZoomed = custom;
    }
    void loadZoomValueIfSaved();
    [[nodiscard]] bool saveDocumentProperties(const QString &packagePath);
    bool hasOwnViewState(const QString &packagePath) const;
    void loadDocumentProperties(const QString &packagePath);

    // Load and save.
    virtual void initMembers();
    virtual void unloadDocument();
    void beginLoad();
    // Stops a running load; safe to call from any thread.
    void endLoad();
    // Reads the document XML at the path (through parseDocumentData).
    virtual platform::Error startParsing(const QString &xmlPath);
    // Reads a document XML from memory into the document; the reader's way in without the file system.
    virtual platform::Error parseDocumentData(const QByteArray &data);
    void abortParsing();
    void sendError(const platform::Error &error);
    void postNotification();
    virtual void refreshUI()
    {
    }
    // Where the document sends each rectangle (document coordinates) that its objects changed; the engine
    // sets it while the document is the active one and clears it after. Documents without layers ignore it.
    virtual void setDisplayRelay(std::function<void(const QRectF &rect)>)
    {
    }
    // Writes what changed: the view state, then the summary alone or the whole package, then the archive.
    void saveDocument();
    [[nodiscard]] virtual bool writeDataIntoDocument(const QString &packagePath);
    [[nodiscard]] bool writeDataToXml(const QString &xmlPath);
    [[nodiscard]] bool writeInfo(const QString &packagePath);
    virtual void readSummary(const QString &packagePath);
    virtual void readInfo(const QVariantMap &info);
    virtual void fillInfo(QVariantMap &info) const;
    // The document XML's body; the base has none.
    virtual bool serializeWithObject(RKXmlWriter &writer, const QString &xmlPath);
    virtual bool initializeDocument()
    {
        return true;
    }
    [[nodiscard]] virtual bool renameWithName(const QString &name, const QString &packagePath);

    // Import and export.
    QString importFilePath() const;
    void setImportFilePath(const QString &path);
    virtual bool importWithOutPostingNotification(bool moveSource);
    QString importIntoStaging();
    bool moveStagedPackage(const QString &staging);
    // With a sync queue, the package's files are flushed there together with other imports' files, and
    // the report follows once they are on the disk; this thread is free for the next file meanwhile.
    void import(platform::FileSyncQueue *durability = nullptr);
    void sendImportProgressNotification(bool status);
    virtual void setExportInfo(const QVariantMap &info);
    QVariantMap exportInfo() const;
    int exportProgress() const
    {
        return mExportProgress;
    }
    // Runs on a worker thread; completion reaches the main thread.
    bool exportDocument();
    virtual bool doExport(const QUrl &destination);
    virtual void exportCompleted(bool status);
    void sendProgessNotification(bool status, int progressType);
    // The document's tags on the exported file, as the desktop's tag attribute.
    bool appendTagsToURL(const QUrl &url, platform::Error *error = nullptr) const;

    // Thumbnails.
    QImage getThumbnail();
    virtual QImage getThumbnailFromThumbnailManager(bool flag);
    QImage thumbnail() const;
    void setThumbnail(const QImage &image);
    quint64 thumbnailVersion() const
    {
        return mThumbnailVersion;
    }
    QString thumbnailPath() const;
    void setThumbnailOrientation(int orientation)
    {
        mThumbnailOrientation = orientation;
    }
    int thumbnailOrientation() const
    {
        return mThumbnailOrientation;
    }
    QImage createThumbnailFromFileAtPath(const QString &path);
    QImage thumbnailImageForFile(const QString &path) const;
    QImage readThumbnailAtLocation(const QString &folder) const;
    [[nodiscard]] virtual bool writeThumbanilImageInsideDocument(const QString &packagePath);
    [[nodiscard]] bool createFolderAndWriteImage(const QImage &image, const QString &folderPath,
                                                 const QString &folderName);

    // Content hooks with neutral answers in the base.
    virtual QRectF getCanvasRect() const
    {
        return {};
    }
    virtual void drawDocumentInRect(QRectF)
    {
    }

    // The item as the library's thumbnail grid shows it.
    enum class RepresentationType { Image, Path };
    QString imageUID() const
    {
        return documentKey();
    }
    QString imageTitle() const
    {
        return documentName();
    }
    QString imageSubtitle() const;
    quint64 imageVersion() const
    {
        return mThumbnailVersion;
    }
    RepresentationType imageRepresentationType() const;
    // The thumbnail (QImage) or the thumbnail file's path (QString), as the type says.
    QVariant imageRepresentation();

    // Parser events: the base reads the format version of the root element.
    void didStartElement(platform::XmlParser &parser, const QString &name,
                         const platform::XmlAttributes &attributes) override;
    void didEndDocument(platform::XmlParser &parser) override;

protected:
    // Starts the root element of the document XML, carrying the current format version.
    static void startRootElement(RKXmlWriter &writer);
    // Runs fn on the main thread later, unless the document is gone by then.
    void performOnMainThread(std::function<void(RKDocument &)> fn);
    // Marks a progress of 100 without the stop request.
    void setProgress(int progress)
    {
        mProgress = progress;
    }
    void setDirtyFlag(bool dirty)
    {
        mIsDirty = dirty;
    }
    void setExportProgress(int progress)
    {
        mExportProgress = progress;
    }
    void incrementThumbnailVersion()
    {
        ++mThumbnailVersion;
    }
    bool stopRequested() const
    {
        return mStopParsing;
    }

    RKDocumentInfo mDocumentInfo;

private:
    mutable QRecursiveMutex mLock;
    // Guards the fields below that other threads read while the document works.
    mutable QMutex mFieldMutex;
    QString mDocumentPath;
    QString mDocumentKey;
    QString mVersionNumber;
    QString mImportFilePath;
    QVariantMap mExportInfo;
    platform::Error mDocumentLoadError;
    QByteArray mWebArchive;
    QString mWebPageName;
    QString mMovieName;
    QString mDurationString;
    QImage mThumbnail;

    platform::XmlParser *mXmlParser = nullptr;
    std::atomic<bool> mStopParsing{false};
    std::atomic<bool> mDocumentLoaded{false};
    std::atomic<int> mProgress{0};
    std::atomic<bool> mIsDirty{false};
    std::atomic<bool> mPackageRefused{false};
    std::atomic<bool> mWithdrawn{false};
    std::atomic<bool> mWithdrawOnFailedSave{false};
    std::atomic<bool> mDocumentIsSaved{false};
    std::atomic<int> mExportProgress{0};
    std::atomic<bool> mDocumentIsInTrash{false};
    std::atomic<bool> mDocumentIsAnnotated{true};
    std::atomic<quint64> mThumbnailVersion{1};
    std::atomic<int> mSelectedAction{0};
    double mDocumentScaleFactor = 1.0;
    double mZoomRatioInPercentage = -1.0;
    bool mDocumentZoomValueIsLoaded = false;
    std::atomic<bool> mZoomLocked{false};
    bool mCustomZoomed = false;
    QPointF mScrollPointRatio{0, 0};
    int mThumbnailOrientation = 1;
};
