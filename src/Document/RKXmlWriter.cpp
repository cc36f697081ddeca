#include "Document/RKXmlWriter.h"

#include <QLoggingCategory>
#include <QSaveFile>

namespace {
Q_LOGGING_CATEGORY(lcXmlWriter, "ravik.document.xml")
}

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

QByteArray RKXmlWriter::xmlData(const QDomElement &root)
{
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    document.appendChild(document.importNode(root, true));
    // An indent of -1 adds no whitespace at all between nodes.
    return document.toByteArray(-1);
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
    if (file.write(data) != data.size() || !file.commit()) {
        qCWarning(lcXmlWriter) << "Cannot write" << filePath << ":" << file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}
