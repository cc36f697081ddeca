#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <vector>

// Writes the XML of documents, annotations, effects and styles as a stream, in document order: an element
// is started, its attributes are set, then its children follow and it is ended. An element's attributes
// are written on its start tag sorted by name, whatever the order of the calls, so the same document gives
// the same bytes; they must all be set before its first child starts.
class RKXmlWriter {
public:
    RKXmlWriter();

    // Starts an element inside the element being written (or the root when none is open).
    void startElement(const QString &name);
    // Ends the element started last.
    void endElement();
    // A whole element whose content is the text.
    void writeElementWithValue(const QString &text, const QString &name);
    // Markup kept from a file, as the open element's next child; it is written out exactly as given.
    void appendPreservedMarkup(const QString &markup);
    // Sets one attribute of the element started last; setting a name again replaces its value in place.
    void setStringAttribute(const QString &name, const QString &value);
    // The attributes of the element started last become exactly the dictionary's entries, each as text.
    void setAttributeDictionary(const QVariantMap &dictionary);

    // The document written, in UTF-8 without added whitespace; empty when no root element was written
    // and ended, or when it holds text that XML cannot carry.
    QByteArray xmlData() const;
    // Writes xmlData atomically to filePath. False, and the file untouched, when there is nothing to
    // write or it cannot be written.
    [[nodiscard]] bool writeToFile(const QString &filePath) const;

private:
    struct Attribute {
        QString name;
        QString value;
    };

    // Room for bytes more at the end of the data.
    char *space(qsizetype bytes);
    void append(const char *text);
    void append(QStringView text, bool inAttribute);
    void appendName(QStringView name);
    void writeAttributes();
    // Closes the open start tag, if any, so content can follow.
    void openContent();

    // Written bytes are the first mLength; the rest is room to write into.
    QByteArray mData;
    qsizetype mLength = 0;
    std::vector<QString> mOpenElements;
    // Those of the element started last, until its start tag is closed.
    std::vector<Attribute> mAttributes;
    bool mStartTagOpen = false;
    bool mRootEnded = false;
    bool mFailed = false;
};
