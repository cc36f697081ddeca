#include "Document/RKXmlWriter.h"

#include <QLoggingCategory>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcXmlWriter, "ravik.document.xml")

// Kept markup travels in the tree as a processing instruction of this target, which no file holds.
const QString kPreservedMarkupTarget = QStringLiteral("ravik-preserved-markup");
} // namespace

QDomElement RKXmlWriter::createElement(const QString &name)
{
    return mDocument.createElement(name);
}

QDomElement RKXmlWriter::createElementWithValue(const QString &text, const QString &name)
{
    QDomElement element = mDocument.createElement(name);
    element.appendChild(mDocument.createTextNode(text));
    return element;
}

void RKXmlWriter::setParentElement(QDomElement &child, QDomElement &parent)
{
    parent.appendChild(child);
}

void RKXmlWriter::appendPreservedMarkup(const QString &markup, QDomElement &parent)
{
    parent.appendChild(mDocument.createProcessingInstruction(kPreservedMarkupTarget, markup));
}

void RKXmlWriter::setStringAttribute(const QString &name, const QString &value, QDomElement &element)
{
    element.setAttribute(name, value);
}

void RKXmlWriter::setAttributeDictionary(const QVariantMap &dictionary, QDomElement &element)
{
    const QDomNamedNodeMap attributes = element.attributes();
    QStringList names;
    for (int i = 0; i < attributes.count(); ++i)
        names.append(attributes.item(i).nodeName());
    for (const QString &name : names)
        element.removeAttribute(name);
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        element.setAttribute(it.key(), it.value().toString());
}

namespace {

// The DOM keeps attributes in a hash whose order changes from run to run; writing them sorted by name
// makes the same document give the same bytes.
void writeNode(QXmlStreamWriter &writer, const QDomNode &node)
{
    switch (node.nodeType()) {
    case QDomNode::ElementNode: {
        const QDomElement element = node.toElement();
        writer.writeStartElement(element.tagName());
        const QDomNamedNodeMap attributes = element.attributes();
        QList<QDomAttr> sorted;
        for (int i = 0; i < attributes.count(); ++i)
            sorted.append(attributes.item(i).toAttr());
        std::sort(sorted.begin(), sorted.end(),
                  [](const QDomAttr &a, const QDomAttr &b) { return a.name() < b.name(); });
        for (const QDomAttr &attribute : sorted)
            writer.writeAttribute(attribute.name(), attribute.value());
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            writeNode(writer, child);
        writer.writeEndElement();
        break;
    }
    case QDomNode::TextNode:
        writer.writeCharacters(node.nodeValue());
        break;
    case QDomNode::CDATASectionNode:
        writer.writeCDATA(node.nodeValue());
        break;
    case QDomNode::CommentNode:
        writer.writeComment(node.nodeValue());
        break;
    case QDomNode::ProcessingInstructionNode:
        if (node.toProcessingInstruction().target() == kPreservedMarkupTarget) {
            // Closes the parent's start tag; the writer keeps nothing back, so the markup lands in place.
            writer.writeCharacters(QString());
            const QByteArray markup = node.nodeValue().toUtf8();
            if (writer.device()->write(markup) != markup.size())
                qCWarning(lcXmlWriter) << "Cannot write kept markup";
        }
        break;
    default:
        break;
    }
}

} // namespace

QByteArray RKXmlWriter::xmlData(const QDomElement &root)
{
    QByteArray data;
    QXmlStreamWriter writer(&data);
    writer.setAutoFormatting(false);
    writer.writeStartDocument();
    writeNode(writer, root);
    // Text that XML cannot carry (an unpaired surrogate in a name or value) leaves the writer in error;
    // such bytes would not read back, so nothing is written at all.
    if (writer.hasError()) {
        qCWarning(lcXmlWriter) << "The document holds text that cannot be written as XML";
        return {};
    }
    // Every element is closed by now; ending the document would only add a newline.
    return data;
}

bool RKXmlWriter::writeToFile(const QDomElement &root, const QString &filePath)
{
    if (root.isNull()) {
        qCWarning(lcXmlWriter) << "No root element to write to" << filePath;
        return false;
    }
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcXmlWriter) << "Cannot write" << filePath << ":" << file.errorString();
        return false;
    }
    const QByteArray data = xmlData(root);
    if (data.isEmpty()) {
        file.cancelWriting();
        return false;
    }
    if (file.write(data) != data.size() || !file.commit()) {
        qCWarning(lcXmlWriter) << "Cannot write" << filePath << ":" << file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}
