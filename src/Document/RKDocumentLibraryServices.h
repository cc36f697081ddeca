#pragma once

#include <QDateTime>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

class RKDocument;
class RKImageDocument;

// What documents and their metadata records ask of the library organizer and the editing engine. The
// application installs the object that answers (the organizer); every call of the document classes into
// the library goes through here, so no document code depends on how the library is put together.
//
// The update operations answer the database's result code: 0 or 101 mean the row was written. Without an
// installed object they answer kLibraryUnavailable and change nothing.
class RKDocumentLibraryServices {
public:
    virtual ~RKDocumentLibraryServices() = default;

    static RKDocumentLibraryServices *shared();
    // The object stays owned by the caller, who removes it (nullptr) before it goes away.
    static void setShared(RKDocumentLibraryServices *services);

    static constexpr int kResultOK = 0;
    static constexpr int kResultDone = 101;
    static constexpr int kLibraryUnavailable = 1;
    static bool isSuccess(int resultCode) { return resultCode == kResultOK || resultCode == kResultDone; }

    virtual void updateDocumentAnnotationState(bool annotated, const QString &documentKey) = 0;
    virtual void updateDocumentPublishType(const QVariantList &shareCodes, const QString &documentKey) = 0;
    virtual void updateDocumentUploadURLInfo(const QVariantMap &uploadURLs, const QString &documentKey) = 0;
    virtual int updateDocumentType(qint64 type, const QString &documentKey) = 0;
    virtual int updateDocumentMediaType(qint64 mediaType, const QString &documentKey) = 0;
    virtual int updateDocumentTags(const QStringList &tags, const QString &documentKey) = 0;
    virtual int updateDocumentDescription(const QString &description, const QString &documentKey) = 0;
    virtual int updateDocumentTitle(const QString &title, const QString &documentKey) = 0;
    virtual int updateDocumentURL(const QString &url, const QString &documentKey) = 0;
    virtual int updateDocumentSize(const QString &sizeText, const QString &documentKey) = 0;
    virtual int updateDocumentDuration(qint64 seconds, const QString &documentKey) = 0;
    virtual int updateDocumentCreationDate(const QDateTime &date, const QString &documentKey) = 0;
    // A movie document's file name inside its package.
    virtual int updateDocumentMovieName(const QString &, const QString &) { return kLibraryUnavailable; }

    // The editor's document: it is never unloaded and is drawn from memory rather than from its files.
    virtual bool isActiveDocument(const RKDocument *) const { return false; }
    // The artwork shown for a document whose package or thumbnail is missing.
    virtual QImage notAvailableImage() const { return {}; }

    // What the editing engine asks of the library for the documents it creates and activates. Without a
    // library nothing is added, saved or loaded.
    virtual int addDocument(const std::shared_ptr<RKDocument> &) { return kLibraryUnavailable; }
    virtual void addDocumentWithoutUIUpdate(const std::shared_ptr<RKDocument> &) {}
    virtual void saveDocumentInSecondaryThread(const std::shared_ptr<RKDocument> &) {}
    // The first save of a document just added: when its package cannot be written (a full disk, a
    // read-only folder) the document leaves the library again, row and half-written package, and
    // withdrawn runs on the main thread; the caller then tells the user, not the library's save alert.
    virtual void saveNewDocumentInSecondaryThread(const std::shared_ptr<RKDocument> &document,
                                                  std::function<void()> withdrawn)
    {
        (void)withdrawn;
        saveDocumentInSecondaryThread(document);
    }
    // Posts "SetActiveDocumentSettingNotification" with the document once it is loaded.
    virtual void loadDocument(const std::shared_ptr<RKDocument> &) {}
    // Names a document that has no name and places its package in the library.
    virtual void setDocumentPath(const std::shared_ptr<RKDocument> &) {}
    // A fresh, unique name for the document from the naming settings.
    virtual QString documentName(const RKDocument *) { return {}; }
    // Renames the document in the library; answers the database's result code.
    virtual int renameDocument(const std::shared_ptr<RKDocument> &, const QString &)
    {
        return kLibraryUnavailable;
    }
    // Places the image files into the image document, the last one at the point.
    virtual void addImages(const QStringList &, const std::shared_ptr<RKImageDocument> &, QPointF) {}
    // Writes the document to the destination in the type (a type identifier).
    virtual void exportDocument(const std::shared_ptr<RKDocument> &, const QString &, const QString &) {}
};
