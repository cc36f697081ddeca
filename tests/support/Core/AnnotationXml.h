#pragma once

#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Platform/Foundation/XmlParserDelegate.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

namespace testsupport {

// Reads the annotations of a document body as the documents do: each Annotation element makes an object
// of the registered class it names (or what the factory makes of the name) and hands the parser to it.
// Elements of classes nobody makes are listed in skipped.
class AnnotationReader : public platform::XmlParserDelegate {
public:
    using Factory = std::function<std::shared_ptr<RKDrawableObject>(const QString &className)>;

    explicit AnnotationReader(Factory factory = {}) : mFactory(std::move(factory)) {}

    void didStartElement(platform::XmlParser &parser, const QString &name,
                         const platform::XmlAttributes &attributes) override;

    QList<std::shared_ptr<RKDrawableObject>> objects;
    QStringList skipped;

private:
    Factory mFactory;
    QString mVersion;
};

// A document body of the given format version holding the objects as annotations, each with its class
// name and tool id, in order.
QByteArray documentXml(const QList<std::shared_ptr<RKDrawableObject>> &objects,
                       const QString &version = kDocumentVersion);

// Reads the body with the reader (a parse failure fails the test); answers the objects read.
QList<std::shared_ptr<RKDrawableObject>> readDocument(const QByteArray &xml, AnnotationReader &reader);
QList<std::shared_ptr<RKDrawableObject>> readDocument(const QByteArray &xml);

// The object written alone as one Annotation element under a RavikDocument root.
QByteArray annotationXml(const RKDrawableObject &object);

// Hands the first Annotation element of xml to object, of the current format version, as the
// document's reader does; false when the XML does not parse.
bool readAnnotationInto(const QByteArray &xml, RKDrawableObject &object);

// The object written and read back into fresh, which is answered.
template <typename T> std::shared_ptr<T> roundTrip(const RKDrawableObject &object, std::shared_ptr<T> fresh)
{
    if (!readAnnotationInto(annotationXml(object), *fresh))
        return nullptr;
    return fresh;
}

} // namespace testsupport
