#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QVariantMap>

// Builds the XML of documents, annotations, effects and styles, and writes an XML file from its root
// element. The elements it makes belong to the caller; the writer only gives them an owner document.
class RKXmlWriter {
public:
    RKXmlWriter() = default;

    QDomElement createElement(const QString &name);
    // An element whose content is the text.
    QDomElement createElementWithValue(const QString &text, const QString &name);
    // Appends child as parent's last child.
    void setParentElement(QDomElement &child, QDomElement &parent);
    // Appends markup kept from a file as parent's last child; it is written out exactly as given.
    void appendPreservedMarkup(const QString &markup, QDomElement &parent);
    // Sets one attribute; setting a name again replaces its value in place.
    void setStringAttribute(const QString &name, const QString &value, QDomElement &element);
    // The element's attributes become exactly the dictionary's entries, each value as text.
    void setAttributeDictionary(const QVariantMap &dictionary, QDomElement &element);
    // A document with root as its element, serialised in UTF-8 without added whitespace and written
    // atomically to filePath. False, and the file untouched, when it cannot be written.
    bool writeToFile(const QDomElement &root, const QString &filePath);

    // The bytes writeToFile writes; empty when the tree cannot be written as well-formed XML.
    static QByteArray xmlData(const QDomElement &root);

private:
    QDomDocument mDocument;
};
