#include "Platform/Foundation/XmlParser.h"

#include "Platform/Foundation/TextChecks.h"
#include "Platform/Foundation/XmlTextReader.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace platform {

namespace {

// Decodes the document the way an XML reader does: a byte order mark or the pattern of "<" in UTF-16
// or UTF-32, else the declaration's encoding, else UTF-8. False with a reason when it cannot.
bool decodeDocument(const QByteArray &data, QString &text, QString &reason)
{
    std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(data, u'<');
    QStringDecoder decoder;
    if (encoding) {
        decoder = QStringDecoder(*encoding);
    } else {
        static const QRegularExpression declaration(
            QStringLiteral(R"(^\s*<\?xml[^>]*?\sencoding\s*=\s*["']([A-Za-z0-9._:-]+)["'])"));
        const QRegularExpressionMatch match = declaration.match(QString::fromLatin1(data.left(512)));
        const QString name = match.hasMatch() ? match.captured(1) : QStringLiteral("UTF-8");
        decoder = QStringDecoder(name.toLatin1().constData());
        if (!decoder.isValid()) {
            reason = QStringLiteral("The encoding %1 is not supported.").arg(name);
            return false;
        }
    }
    text = decoder.decode(data);
    if (decoder.hasError()) {
        reason = QStringLiteral("The document holds bytes that are not valid in its encoding.");
        return false;
    }
    if (const qsizetype at = indexOfLoneSurrogate(text); at >= 0) {
        reason = QStringLiteral("The document holds an unpaired surrogate (U+%1).")
                     .arg(QString::number(text.at(at).unicode(), 16).toUpper());
        return false;
    }
    return true;
}

} // namespace

XmlParser::XmlParser(QByteArray data) : mData(std::move(data))
{
}

std::unique_ptr<XmlParser> XmlParser::parserWithContentsOfFile(const QString &path, Error *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = Error(
                kXmlParserErrorDomain, kXmlParserReadFailed,
                {{kLocalizedDescriptionKey,
                  QStringLiteral("The file \"%1\" could not be opened: %2").arg(path, file.errorString())},
                 {kFilePathErrorKey, path}});
        return nullptr;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = Error(
                kXmlParserErrorDomain, kXmlParserReadFailed,
                {{kLocalizedDescriptionKey,
                  QStringLiteral("The file \"%1\" could not be read: %2").arg(path, file.errorString())},
                 {kFilePathErrorKey, path}});
        return nullptr;
    }
    if (error)
        *error = Error();
    return std::make_unique<XmlParser>(data);
}

qsizetype XmlParser::tokenStart() const
{
    // The reader has read a tag through its ">"; text ends where the next tag's "<" was read, and no
    // "<" occurs inside a tag, so the tag starts at the last "<" before its end. Found only when asked.
    return mTokenIsTag ? mText.lastIndexOf(QLatin1Char('<'), mTokenEnd - 1) : mTokenEnd;
}

namespace {

// Qt's reader and ours answer the same questions; these make one loop serve both.
XmlTextReader::Token tokenOf(QXmlStreamReader::TokenType token)
{
    switch (token) {
    case QXmlStreamReader::StartDocument:
        return XmlTextReader::StartDocument;
    case QXmlStreamReader::EndDocument:
        return XmlTextReader::EndDocument;
    case QXmlStreamReader::StartElement:
        return XmlTextReader::StartElement;
    case QXmlStreamReader::EndElement:
        return XmlTextReader::EndElement;
    case QXmlStreamReader::Characters:
        return XmlTextReader::Characters;
    case QXmlStreamReader::Invalid:
        return XmlTextReader::Invalid;
    default:
        return XmlTextReader::Other; // comments, processing instructions, the DTD
    }
}

XmlTextReader::Token readNextToken(QXmlStreamReader &reader)
{
    return tokenOf(reader.readNext());
}

XmlTextReader::Token readNextToken(XmlTextReader &reader)
{
    return reader.readNext();
}

QString nameOf(const QXmlStreamReader &reader)
{
    return reader.qualifiedName().toString();
}

const QString &nameOf(const XmlTextReader &reader)
{
    return reader.name();
}

QString textOf(const QXmlStreamReader &reader)
{
    return reader.text().toString();
}

const QString &textOf(const XmlTextReader &reader)
{
    return reader.text();
}

void readAttributes(const QXmlStreamReader &reader, XmlAttributes &attributes)
{
    const QXmlStreamAttributes read = reader.attributes();
    for (const QXmlStreamAttribute &attribute : read)
        attributes.insert(attribute.qualifiedName().toString(), attribute.value().toString());
}

void readAttributes(const XmlTextReader &reader, XmlAttributes &attributes)
{
    for (const auto &[name, value] : reader.attributes())
        attributes.insert(name, value);
}

} // namespace

bool XmlParser::fail(qint64 code, qint64 line, qint64 column, const QString &description)
{
    mLine = line;
    mColumn = column;
    mError = Error(kXmlParserErrorDomain, code,
                   {{kLocalizedDescriptionKey, description},
                    {kLineNumberErrorKey, mLine},
                    {kColumnNumberErrorKey, mColumn}});
    if (mDelegate)
        mDelegate->parseErrorOccurred(*this, mError);
    mParsing = false;
    return false;
}

bool XmlParser::parse()
{
    if (mParsing)
        return false; // a delegate asked again from inside a hook
    mParsing = true;
    mAborted = false;
    mError = Error();
    mTokenEnd = 0;
    mTokenIsTag = false;
    QString reason;
    if (!decodeDocument(mData, mText, reason)) {
        mText.clear();
        return fail(kXmlParserMalformed, 0, 0, QStringLiteral("XML error: %1").arg(reason));
    }
    // Both readers are given the decoded text, so that their offsets are positions in mText. A DTD
    // may declare entities, which only Qt's reader expands.
    if (XmlTextReader::hasDoctype(mText)) {
        QXmlStreamReader reader(mText);
        reader.setNamespaceProcessing(false);
        return run(reader);
    }
    XmlTextReader reader(mText);
    return run(reader);
}

template <typename Reader> bool XmlParser::run(Reader &reader)
{
    auto stopWith = [&](qint64 code, const QString &reason) {
        const qint64 line = reader.lineNumber();
        const qint64 column = reader.columnNumber();
        return fail(code, line, column,
                    QStringLiteral("XML error at line %1, column %2: %3").arg(line).arg(column).arg(reason));
    };

    bool started = false;
    XmlAttributes attributes;
    while (!reader.atEnd()) {
        const XmlTextReader::Token token = readNextToken(reader);
        mTokenEnd = qsizetype(reader.characterOffset());
        mTokenIsTag = token == XmlTextReader::StartElement || token == XmlTextReader::EndElement;
        // The delegate is looked up for every event: a hook may have handed the parser on.
        XmlParserDelegate *delegate = mDelegate;
        switch (token) {
        case XmlTextReader::StartDocument:
            started = true;
            if (delegate)
                delegate->didStartDocument(*this);
            break;
        case XmlTextReader::StartElement:
            if (!started) {
                started = true;
                if (delegate)
                    delegate->didStartDocument(*this);
                delegate = mDelegate;
                if (mAborted)
                    break;
            }
            if (delegate) {
                attributes.clear();
                readAttributes(reader, attributes);
                delegate->didStartElement(*this, nameOf(reader), attributes);
            }
            break;
        case XmlTextReader::EndElement:
            if (delegate)
                delegate->didEndElement(*this, nameOf(reader));
            break;
        case XmlTextReader::Characters:
            if (delegate)
                delegate->foundCharacters(*this, textOf(reader));
            break;
        case XmlTextReader::EndDocument:
            if (delegate)
                delegate->didEndDocument(*this);
            break;
        case XmlTextReader::Invalid:
            return stopWith(kXmlParserMalformed, reader.errorString());
        case XmlTextReader::Other:
            break;
        }
        if (mAborted)
            return stopWith(kXmlParserAborted, QStringLiteral("Parsing was stopped."));
    }
    if (reader.hasError())
        return stopWith(kXmlParserMalformed, reader.errorString());
    mParsing = false;
    return true;
}

} // namespace platform
