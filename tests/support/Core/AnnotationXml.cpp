/*
 * Writes drawable objects as annotation XML and reads them back, so tests can compare an object
 * with its stored form. In reading, a delegate watches for annotation elements, prepares an object
 * for each and passes the parser on to it, with itself as the delegate to come back to. Whole
 * documents carry class names and tool ids from which objects are created; the single-object pair
 * leaves these out and fills an object the caller already has.
 */
#include "support/Core/AnnotationXml.h"

#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Platform/Foundation/XmlParser.h"

#include <gtest/gtest.h>

namespace testsupport {

void AnnotationReader::didStartElement(platform::XmlParser &parser, const QString &name,
                                       const platform::XmlAttributes &attributes)
{
    // The version is remembered from the root, which opens before the annotations, and given to
    // every object made afterwards.
    if (name == QLatin1String("RavikDocument"))
        mVersion = attributes.value(QStringLiteral("DocumentVersionKey"));
    if (name != kAnnotationElement)
        return;
    const QString className = attributes.value(kClassName);
    // A factory, when given, replaces the registry entirely; a name it answers with null is
    // skipped without asking the registry.
    auto object =
        mFactory ? mFactory(className) : RKAnnotationRegistry::createObject(className, nullptr, nullptr);
    if (!object) {
        skipped.append(className);
        return;
    }
    // Tool id and version are set before parsing starts, so they are in place when the object
    // reads its content.
    object->setToolId(attributes.value(kToolIdKey));
    object->setXMLVersionNumber(mVersion);
    object->startParsing(parser, this);
    // The list shares ownership, keeping the object alive after this callback returns, while the
    // parser is still delivering to it.
    objects.append(object);
}

QByteArray documentXml(const QList<std::shared_ptr<RKDrawableObject>> &objects, const QString &version)
{
    RKXmlWriter writer;
    writer.startElement(QStringLiteral("RavikDocument"));
    writer.setStringAttribute(QStringLiteral("DocumentVersionKey"), version);
    writer.startElement(kAnnotationContainerElement);
    // Every pointer in the list must be non-null, as each is dereferenced unchecked.
    for (const auto &object : objects) {
        writer.startElement(kAnnotationElement);
        writer.setStringAttribute(kClassName, object->className());
        writer.setStringAttribute(kToolIdKey, object->toolId());
        object->serializeWithObject(writer);
        writer.endElement();
    }
    writer.endElement();
    writer.endElement();
    return writer.xmlData();
}

QList<std::shared_ptr<RKDrawableObject>> readDocument(const QByteArray &xml, AnnotationReader &reader)
{
    platform::XmlParser parser(xml);
    parser.setDelegate(&reader);
    EXPECT_TRUE(parser.parse()) << parser.parserError().localizedDescription().toStdString();
    // A parse failure marks the test failed but does not stop it, so the objects read so far are
    // still returned. A reader used twice returns those of both documents.
    return reader.objects;
}

QList<std::shared_ptr<RKDrawableObject>> readDocument(const QByteArray &xml)
{
    AnnotationReader reader;
    const auto objects = readDocument(xml, reader);
    EXPECT_TRUE(reader.skipped.isEmpty())
        << "classes nobody makes: " << reader.skipped.join(u' ').toStdString();
    return objects;
}

// No class name, tool id or version is written, so the result suits readAnnotationInto, which
// needs none of them.
QByteArray annotationXml(const RKDrawableObject &object)
{
    RKXmlWriter writer;
    writer.startElement(QStringLiteral("RavikDocument"));
    writer.startElement(kAnnotationElement);
    object.serializeWithObject(writer);
    writer.endElement();
    writer.endElement();
    return writer.xmlData();
}

bool readAnnotationInto(const QByteArray &xml, RKDrawableObject &object)
{
    struct Start : platform::XmlParserDelegate {
        RKDrawableObject *object = nullptr;
        bool handed = false;
        void didStartElement(platform::XmlParser &parser, const QString &name,
                             const platform::XmlAttributes &) override
        {
            // Only the first annotation is handed over; the flag makes later ones pass unread.
            if (name == kAnnotationElement && !handed) {
                handed = true;
                object->setXMLVersionNumber(kDocumentVersion);
                object->startParsing(parser, this);
            }
        }
    } start;
    start.object = &object;
    platform::XmlParser parser(xml);
    parser.setDelegate(&start);
    // Well-formed XML without an annotation element also gives false.
    return parser.parse() && start.handed;
}

} // namespace testsupport
