/*
 * Lets tests run the save and load sequences of RKDocument on a document made of plain texts, and
 * see what a document tells its library. ItemDocument writes its texts as elements and collects
 * them again as the parser meets them. RecordingLibrary makes itself the shared library service
 * for as long as it lives and notes each update in two lists that grow in step, so entries at the
 * same index belong to one call.
 */
#pragma once

#include "Document/RKDocument.h"
#include "Document/RKDocumentLibraryServices.h"
#include "Document/RKXmlWriter.h"
#include "Platform/Foundation/XmlParser.h"

#include <QList>
#include <QStringList>

// A document kind with the least content of its own: a list of texts stored as "Item" elements, so that
// the base's package, load and save sequences can be tried without the annotation classes.
class ItemDocument : public RKDocument {
public:
    QStringList items;
    int refreshCount = 0;

    // Elements are added in list order, and reading appends in document order, so the texts come
    // back in the order they had. A failed write is passed on through the return value.
    bool serializeWithObject(RKXmlWriter &writer, const QString &xmlPath) override
    {
        QDomElement root = createRootElement(writer);
        for (const QString &item : std::as_const(items)) {
            QDomElement element = writer.createElement(QStringLiteral("Item"));
            writer.setStringAttribute(QStringLiteral("Value"), item, element);
            writer.setParentElement(element, root);
        }
        return writer.writeToFile(root, xmlPath);
    }

    // Reading only ever appends, so the list has to be emptied here; otherwise texts held before
    // the reset would stay in front of the newly read ones.
    void initMembers() override
    {
        RKDocument::initMembers();
        items.clear();
    }

    // The base sees every element first, including Item, and so can handle its own part of the
    // file. Two items with the values a and b leave the list as a, b.
    void didStartElement(platform::XmlParser &parser, const QString &name,
                         const platform::XmlAttributes &attributes) override
    {
        RKDocument::didStartElement(parser, name, attributes);
        if (name == QStringLiteral("Item"))
            items.append(attributes.value(QStringLiteral("Value")));
    }

    // Marks the document as loaded and its progress as complete without any real interface; the
    // count shows a test how often this step was reached.
    void refreshUI() override
    {
        ++refreshCount;
        setIsDocLoaded(true);
        setProgress(100);
    }

    // Makes it a loaded, changed document as a new capture would be.
    void makeNew(const QString &packagePath, const QStringList &content)
    {
        setDocumentPath(packagePath);
        items = content;
        setIsDocLoaded(true);
        // False marks the content as not yet saved.
        setDocumentSaveState(false);
    }

    using RKDocument::setProgress;
};

// The library side of the documents, recording every call and answering a chosen result code.
class RecordingLibrary : public RKDocumentLibraryServices {
public:
    // Set this to another code to let a test see how a document takes a refused update. The
    // updates that return nothing are recorded too, but drop the code.
    int resultCode = kResultDone;
    QStringList calls;
    QVariantList values;

    // The destructor sets the shared service to null and does not restore an earlier one, so only
    // one recorder should live at a time, and longer than the documents that use it.
    RecordingLibrary() { setShared(this); }
    ~RecordingLibrary() override { setShared(nullptr); }

    // A title update for the key k1 is noted as title:k1, with the new title at the same index in
    // values.
    int record(const QString &name, const QVariant &value, const QString &key)
    {
        calls.append(name + QLatin1Char(':') + key);
        values.append(value);
        return resultCode;
    }

    void updateDocumentAnnotationState(bool annotated, const QString &key) override
    {
        record(QStringLiteral("annotation"), annotated, key);
    }
    void updateDocumentPublishType(const QVariantList &codes, const QString &key) override
    {
        // The whole list is stored as one value, which keeps both lists the same length however
        // many codes there are.
        record(QStringLiteral("publishType"), codes, key);
    }
    void updateDocumentUploadURLInfo(const QVariantMap &urls, const QString &key) override
    {
        record(QStringLiteral("uploadURL"), urls, key);
    }
    int updateDocumentType(qint64 v, const QString &key) override
    {
        return record(QStringLiteral("type"), v, key);
    }
    int updateDocumentMediaType(qint64 v, const QString &key) override
    {
        return record(QStringLiteral("mediaType"), v, key);
    }
    int updateDocumentTags(const QStringList &v, const QString &key) override
    {
        return record(QStringLiteral("tags"), v, key);
    }
    int updateDocumentDescription(const QString &v, const QString &key) override
    {
        return record(QStringLiteral("description"), v, key);
    }
    int updateDocumentTitle(const QString &v, const QString &key) override
    {
        return record(QStringLiteral("title"), v, key);
    }
    int updateDocumentURL(const QString &v, const QString &key) override
    {
        return record(QStringLiteral("url"), v, key);
    }
    int updateDocumentSize(const QString &v, const QString &key) override
    {
        return record(QStringLiteral("size"), v, key);
    }
    int updateDocumentDuration(qint64 v, const QString &key) override
    {
        return record(QStringLiteral("duration"), v, key);
    }
    int updateDocumentCreationDate(const QDateTime &v, const QString &key) override
    {
        return record(QStringLiteral("creationDate"), v, key);
    }
    int updateDocumentMovieName(const QString &v, const QString &key) override
    {
        return record(QStringLiteral("movieName"), v, key);
    }
    bool isActiveDocument(const RKDocument *document) const override
    {
        // The null check comes first because active is null by default, and a null document would
        // otherwise count as the active one.
        return document && document == active;
    }

    // Not owned: a test points it at its own document and must keep that document alive while it
    // is compared.
    const RKDocument *active = nullptr;
};
