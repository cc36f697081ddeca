#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/XmlParserDelegate.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace platform {

// An event-driven XML reader: it walks the document and tells its delegate about each element
// start (with its attributes), text and element end, in document order.
//
// The delegate may be replaced while parsing, from inside a hook: the events after that hook go to
// the new delegate. That is how a reader hands the parser to the object that reads a nested element
// and takes it back when that element ends. A delegate may stop the parse with abortParsing().
class XmlParser {
public:
    explicit XmlParser(QByteArray data);
    // Reads the whole file first; null (with the error filled in) when it cannot be read.
    static std::unique_ptr<XmlParser> parserWithContentsOfFile(const QString &path, Error *error = nullptr);

    XmlParserDelegate *delegate() const { return mDelegate; }
    void setDelegate(XmlParserDelegate *delegate) { mDelegate = delegate; }

    // Parses the whole document; false when it is not well-formed, was cut short or was aborted.
    // An error stops the events at once; the delegate hears parseErrorOccurred.
    bool parse();
    // Stops the parse after the hook that calls it returns.
    void abortParsing() { mAborted = true; }

    // The error that ended the last parse (null after a successful one), with its line and column.
    const Error &parserError() const { return mError; }
    qint64 lineNumber() const { return mLine; }
    qint64 columnNumber() const { return mColumn; }

    // The document's text as decoded for the parse, and, during an element start or end event, where
    // that tag starts and ends in it: a reader that keeps an element it cannot interpret takes its
    // text from here, exactly as it stands in the file.
    const QString &documentText() const { return mText; }
    qsizetype tokenStart() const;
    qsizetype tokenEnd() const { return mTokenEnd; }

private:
    template <typename Reader> bool run(Reader &reader);
    // Ends the parse with an error at the given place; the delegate hears of it once.
    bool fail(qint64 code, qint64 line, qint64 column, const QString &description);

    QByteArray mData;
    QString mText;
    qsizetype mTokenEnd = 0;
    bool mTokenIsTag = false;
    XmlParserDelegate *mDelegate = nullptr;
    bool mAborted = false;
    bool mParsing = false;
    Error mError;
    qint64 mLine = 0;
    qint64 mColumn = 0;
};

inline const QString kXmlParserErrorDomain = QStringLiteral("XmlParserError");

enum XmlParserErrorCode : qint64 {
    kXmlParserMalformed = 1, // not well-formed, or cut short
    kXmlParserAborted = 2,   // a delegate stopped the parse
    kXmlParserReadFailed = 3 // the file could not be read
};

} // namespace platform
