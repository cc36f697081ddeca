#include "Platform/Foundation/XmlParser.h"

#include <QFile>
#include <QXmlStreamReader>

namespace platform {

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

bool XmlParser::parse()
{
    if (mParsing)
        return false; // a delegate asked again from inside a hook
    mParsing = true;
    mAborted = false;
    mError = Error();
    QXmlStreamReader reader(mData);
    reader.setNamespaceProcessing(false);

    auto stopWith = [&](qint64 code, const QString &reason) {
        mLine = reader.lineNumber();
        mColumn = reader.columnNumber();
        mError = Error(
            kXmlParserErrorDomain, code,
            {{kLocalizedDescriptionKey,
              QStringLiteral("XML error at line %1, column %2: %3").arg(mLine).arg(mColumn).arg(reason)},
             {kLineNumberErrorKey, mLine},
             {kColumnNumberErrorKey, mColumn}});
        if (mDelegate)
            mDelegate->parseErrorOccurred(*this, mError);
        mParsing = false;
        return false;
    };

    bool started = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        mLine = reader.lineNumber();
        mColumn = reader.columnNumber();
        // The delegate is looked up for every event: a hook may have handed the parser on.
        XmlParserDelegate *delegate = mDelegate;
        switch (token) {
        case QXmlStreamReader::StartDocument:
            started = true;
            if (delegate)
                delegate->didStartDocument(*this);
            break;
        case QXmlStreamReader::StartElement:
            if (!started) {
                started = true;
                if (delegate)
                    delegate->didStartDocument(*this);
                delegate = mDelegate;
                if (mAborted)
                    break;
            }
            if (delegate) {
                XmlAttributes attributes;
                for (const QXmlStreamAttribute &attribute : reader.attributes())
                    attributes.insert(attribute.qualifiedName().toString(), attribute.value().toString());
                delegate->didStartElement(*this, reader.qualifiedName().toString(), attributes);
            }
            break;
        case QXmlStreamReader::EndElement:
            if (delegate)
                delegate->didEndElement(*this, reader.qualifiedName().toString());
            break;
        case QXmlStreamReader::Characters:
            if (delegate)
                delegate->foundCharacters(*this, reader.text().toString());
            break;
        case QXmlStreamReader::EndDocument:
            if (delegate)
                delegate->didEndDocument(*this);
            break;
        case QXmlStreamReader::Invalid:
            return stopWith(kXmlParserMalformed, reader.errorString());
        default:
            break; // comments, processing instructions, the DTD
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
