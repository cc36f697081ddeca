/*
 * An RKDocument with a plain list of texts and a library service that logs its calls, for trying
 * the base class's load and save sequences. Saving writes each text as the Value of an Item
 * element; loading appends the Values to the same list as the parser meets those elements.
 * RecordingLibrary makes itself the shared library for as long as it lives, and its update methods
 * end in record(), so a test reads one log of calls and values.
 */
#include "support/Core/DocumentTestSupport.h"

#include "Document/RKXmlWriter.h"
#include "Platform/Foundation/XmlParser.h"

bool ItemDocument::serializeWithObject(RKXmlWriter &writer, const QString &xmlPath)
{
    startRootElement(writer);
    // std::as_const keeps the loop from detaching the shared string list, which a range-for over a
    // non-const Qt container can do.
    for (const QString &item : std::as_const(items)) {
        writer.startElement(QStringLiteral("Item"));
        writer.setStringAttribute(QStringLiteral("Value"), item);
        writer.endElement();
    }
    // Closes the root element opened by startRootElement; the endElement within the loop closes
    // only its own Item.
    writer.endElement();
    return writer.writeToFile(xmlPath);
}

void ItemDocument::initMembers()
{
    RKDocument::initMembers();
    // didStartElement only appends, so without this a second load into the same object would add
    // to the first one's texts. refreshCount is kept, so it counts across loads.
    items.clear();
}

void ItemDocument::didStartElement(platform::XmlParser &parser, const QString &name,
                                   const platform::XmlAttributes &attributes)
{
    RKDocument::didStartElement(parser, name, attributes);
    if (name == QStringLiteral("Item"))
        items.append(attributes.value(QStringLiteral("Value")));
}

void ItemDocument::refreshUI()
{
    ++refreshCount;
    setIsDocLoaded(true);
    setProgress(100);
}

// Sets the state directly, without initMembers or refreshUI, so refreshCount stays as it was. The
// list is replaced, not extended.
void ItemDocument::makeNew(const QString &packagePath, const QStringList &content)
{
    setDocumentPath(packagePath);
    items = content;
    setIsDocLoaded(true);
    setDocumentSaveState(false);
}

// Keep one alive at a time: a second takes the first one's place, and the end of either leaves no
// shared library.
RecordingLibrary::RecordingLibrary()
{
    setShared(this);
}

RecordingLibrary::~RecordingLibrary()
{
    setShared(nullptr);
}

// Both lists grow together, so calls[i] and values[i] belong to the same call. A title "A" for key
// "k" adds "title:k" and "A", then returns resultCode; the void methods drop that code.
int RecordingLibrary::record(const QString &name, const QVariant &value, const QString &key)
{
    calls.append(name + QLatin1Char(':') + key);
    values.append(value);
    return resultCode;
}

void RecordingLibrary::updateDocumentAnnotationState(bool annotated, const QString &key)
{
    record(QStringLiteral("annotation"), annotated, key);
}

void RecordingLibrary::updateDocumentPublishType(const QVariantList &codes, const QString &key)
{
    record(QStringLiteral("publishType"), codes, key);
}

void RecordingLibrary::updateDocumentUploadURLInfo(const QVariantMap &urls, const QString &key)
{
    record(QStringLiteral("uploadURL"), urls, key);
}

int RecordingLibrary::updateDocumentType(qint64 v, const QString &key)
{
    return record(QStringLiteral("type"), v, key);
}

int RecordingLibrary::updateDocumentMediaType(qint64 v, const QString &key)
{
    return record(QStringLiteral("mediaType"), v, key);
}

int RecordingLibrary::updateDocumentTags(const QStringList &v, const QString &key)
{
    return record(QStringLiteral("tags"), v, key);
}

int RecordingLibrary::updateDocumentDescription(const QString &v, const QString &key)
{
    return record(QStringLiteral("description"), v, key);
}

int RecordingLibrary::updateDocumentTitle(const QString &v, const QString &key)
{
    return record(QStringLiteral("title"), v, key);
}

int RecordingLibrary::updateDocumentURL(const QString &v, const QString &key)
{
    return record(QStringLiteral("url"), v, key);
}

int RecordingLibrary::updateDocumentSize(const QString &v, const QString &key)
{
    return record(QStringLiteral("size"), v, key);
}

int RecordingLibrary::updateDocumentDuration(qint64 v, const QString &key)
{
    return record(QStringLiteral("duration"), v, key);
}

int RecordingLibrary::updateDocumentCreationDate(const QDateTime &v, const QString &key)
{
    return record(QStringLiteral("creationDate"), v, key);
}

int RecordingLibrary::updateDocumentMovieName(const QString &v, const QString &key)
{
    return record(QStringLiteral("movieName"), v, key);
}

bool RecordingLibrary::isActiveDocument(const RKDocument *document) const
{
    // Compares identity, not content. The null test matters while active is null, as a null
    // document would otherwise count as active.
    return document && document == active;
}
