#pragma once

#include "Document/RKDocument.h"
#include "Document/RKDocumentLibraryServices.h"

#include <QList>
#include <QStringList>

// A document kind with the least content of its own: a list of texts stored as "Item" elements, so that
// the base's package, load and save sequences can be tried without the annotation classes.
class ItemDocument : public RKDocument {
public:
    QStringList items;
    int refreshCount = 0;

    bool serializeWithObject(RKXmlWriter &writer, const QString &xmlPath) override;
    void initMembers() override;
    void didStartElement(platform::XmlParser &parser, const QString &name,
                         const platform::XmlAttributes &attributes) override;
    void refreshUI() override;

    // Makes it a loaded, changed document as a new capture would be.
    void makeNew(const QString &packagePath, const QStringList &content);

    using RKDocument::setProgress;
};

// The library side of the documents, recording every call and answering a chosen result code.
class RecordingLibrary : public RKDocumentLibraryServices {
public:
    int resultCode = kResultDone;
    QStringList calls;
    QVariantList values;

    RecordingLibrary();
    ~RecordingLibrary() override;

    int record(const QString &name, const QVariant &value, const QString &key);

    void updateDocumentAnnotationState(bool annotated, const QString &key) override;
    void updateDocumentPublishType(const QVariantList &codes, const QString &key) override;
    void updateDocumentUploadURLInfo(const QVariantMap &urls, const QString &key) override;
    int updateDocumentType(qint64 v, const QString &key) override;
    int updateDocumentMediaType(qint64 v, const QString &key) override;
    int updateDocumentTags(const QStringList &v, const QString &key) override;
    int updateDocumentDescription(const QString &v, const QString &key) override;
    int updateDocumentTitle(const QString &v, const QString &key) override;
    int updateDocumentURL(const QString &v, const QString &key) override;
    int updateDocumentSize(const QString &v, const QString &key) override;
    int updateDocumentDuration(qint64 v, const QString &key) override;
    int updateDocumentCreationDate(const QDateTime &v, const QString &key) override;
    int updateDocumentMovieName(const QString &v, const QString &key) override;
    bool isActiveDocument(const RKDocument *document) const override;

    const RKDocument *active = nullptr;
};
