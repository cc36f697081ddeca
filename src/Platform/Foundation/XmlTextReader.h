#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <utility>

namespace platform {

// A pull reader of decoded XML text without a document type declaration, checking well-formedness as
// XML 1.0 defines it: names, the five predefined entities and character references, matching tags, one
// root, unique attributes, legal characters, comments, CDATA and processing instructions. Documents
// with a DTD (which may declare entities) are left to Qt's reader; without one this reader gives the
// same elements, attributes and text several times faster, since it builds each string once.
class XmlTextReader {
public:
    enum Token { StartDocument, EndDocument, StartElement, EndElement, Characters, Other, Invalid };

    explicit XmlTextReader(QStringView text) : mText(text) {}

    // True when the text declares a document type before its root element.
    static bool hasDoctype(QStringView text);

    bool atEnd() const { return mAtEnd; }
    Token readNext();

    // Of the last token: an element's name, an element start's attributes in document order, or the
    // text of a run of characters (references resolved, line ends and attribute blanks normalised).
    const QString &name() const { return mName; }
    const QList<std::pair<QString, QString>> &attributes() const { return mAttributes; }
    const QString &text() const { return mTextValue; }
    // Where the last token ends in the text.
    qsizetype characterOffset() const { return mPosition; }

    // After Invalid: what is wrong, and where (line from 1, column from 0); else where reading stands.
    bool hasError() const { return !mError.isEmpty(); }
    const QString &errorString() const { return mError; }
    qint64 lineNumber() const;
    qint64 columnNumber() const;

private:
    Token fail(const QString &reason);
    Token fail(const QString &reason, qsizetype at);
    bool startsWith(QLatin1StringView marker) const;
    void skipBlanks();
    bool readName(QStringView &name, bool attribute = false);
    const QString &cachedName(QStringView name);
    bool readReference(QString &into);
    bool readAttributeValue(QString &value);
    enum Decoding { Text, AttributeValue, CData };
    bool decodeUpTo(qsizetype end, QString &into, Decoding decoding);
    bool checkCharacters(qsizetype from, qsizetype to);
    Token readDeclaration();
    Token readStartTag();
    Token readEndTag();
    Token readText();
    Token readComment();
    Token readCData();
    Token readProcessingInstruction();
    // The prefixes an element's attributes declare, checked against its names; ended with the element.
    bool declarePrefixes(QStringView elementName, qsizetype tagStart);
    void endPrefixes();

    QStringView mText;
    qsizetype mPosition = 0;
    bool mAtEnd = false;
    bool mStarted = false;
    bool mRootSeen = false;
    bool mPendingEnd = false;
    QList<QStringView> mOpen;
    QList<std::pair<int, QString>> mPrefixes; // declared prefixes and the depth of the element declaring them
    QHash<QStringView, QString> mNames;       // names met so far, so that a repeated name is made once
    QString mName;
    QList<std::pair<QString, QString>> mAttributes;
    QString mTextValue;
    QString mError;
};

} // namespace platform
