/*
 * Converts between QVariant trees and XML property lists, in memory or through files. Writer walks
 * a value recursively and appends to one string; Reader pulls tokens from an XML stream and
 * rebuilds the values, also recursively, with the same limit on nesting. Each keeps its failure in
 * an error member, while the failure itself travels up as false or as an invalid QVariant. The
 * file functions go through fromData() and toData() and add the path to the error.
 */
#include "Platform/Foundation/PropertyList.h"

#include "Platform/Foundation/DeferredWrites.h"
#include "Platform/Foundation/TextChecks.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QXmlStreamReader>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// Nesting deeper than this is refused instead of risking the stack on hostile input.
constexpr int kMaxDepth = 512;

// Opens the plist element that toData() closes after the Writer's text; the two must stay paired.
const char kHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                       "<plist version=\"1.0\">\n";

// The gaps between the ranges are the surrogates, U+FFFE and U+FFFF; below the space only tab,
// line feed and carriage return pass. appendEscaped() tests single UTF-16 units here, after it has
// dealt with surrogate pairs itself.
bool isXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Builds the text of one value in out. A failure leaves half-written elements there, so out is
// usable only when write() gave true. Use a fresh Writer for each document: out is appended to and
// error is not reset.
class Writer {
public:
    QString out;
    Error error;

    // Dispatches on the exact stored type, not on what the variant could be converted to, so a
    // type not listed is refused even if it has a string form. Containers call back here with
    // depth + 1. The depth serves as indentation and as recursion limit: the root is 0 and 512 is
    // the last level allowed.
    bool write(const QVariant &value, int depth)
    {
        if (depth > kMaxDepth)
            return fail(QStringLiteral("The value is nested too deeply."));
        const int type = value.metaType().id();
        switch (type) {
        case QMetaType::QVariantMap:
            return writeDictionary(value.toMap(), depth);
        case QMetaType::QVariantHash: {
            // Copied to a map so that the keys come out sorted; a hash has no stable order, and
            // equal values could give differing text.
            const QVariantHash hash = value.toHash();
            QVariantMap map;
            for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                map.insert(it.key(), it.value());
            return writeDictionary(map, depth);
        }
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            return writeArray(value.toList(), depth);
        case QMetaType::QString:
            return writeText(QStringLiteral("string"), value.toString(), depth);
        case QMetaType::Bool:
            indent(depth);
            out += value.toBool() ? QStringLiteral("<true/>\n") : QStringLiteral("<false/>\n");
            return true;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return writeSimple(QStringLiteral("integer"), QString::number(value.toLongLong()), depth);
        case QMetaType::ULongLong:
            // Through toLongLong(), 18446744073709551615 would be written as -1.
            return writeSimple(QStringLiteral("integer"), QString::number(value.toULongLong()), depth);
        case QMetaType::Double:
        case QMetaType::Float:
            return writeSimple(QStringLiteral("real"), realText(value.toDouble()), depth);
        case QMetaType::QDateTime: {
            // Written in UTC to whole seconds: 14:30:05.250 at +02:00 becomes 12:30:05Z, and the
            // milliseconds are lost.
            const QDateTime date = value.toDateTime();
            if (!date.isValid())
                return fail(QStringLiteral("An invalid date has no property-list form."));
            const QDateTime utc = date.toUTC();
            return writeSimple(QStringLiteral("date"),
                               utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QLatin1Char('Z'),
                               depth);
        }
        case QMetaType::QByteArray:
            return writeSimple(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()),
                               depth);
        // An invalid QVariant lands here too, so a single one anywhere in the tree fails the whole
        // document; its type has no name, hence the substitute.
        default:
            return fail(
                QStringLiteral("A value of type \"%1\" has no property-list form.")
                    .arg(QString::fromLatin1(value.metaType().name() ? value.metaType().name() : "invalid")));
        }
    }

private:
    void indent(int depth) { out += QString(depth, QLatin1Char('\t')); }

    bool fail(const QString &description)
    {
        error = Error::withDescription(kPropertyListErrorDomain, kPropertyListUnsupported, description);
        return false;
    }

    // Gives the shortest digits that read back as the same double, so 0.1 stays "0.1". The special
    // values get spellings that readValue() recognises. Negative zero is told by its sign bit,
    // because it compares equal to 0.0.
    static QString realText(double value)
    {
        if (std::isnan(value))
            return QStringLiteral("nan");
        if (std::isinf(value))
            return value > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
        if (value == 0.0 && std::signbit(value))
            return QStringLiteral("-0");
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    }

    // Works on UTF-16 units: a surrogate pair is copied whole, while half a pair or a control
    // character such as U+0001 fails the write, since escaping would not make it legal in XML 1.0.
    bool appendEscaped(const QString &text)
    {
        const qsizetype length = text.size();
        for (qsizetype i = 0; i < length; ++i) {
            const QChar c = text.at(i);
            char32_t code = c.unicode();
            if (c.isHighSurrogate() && i + 1 < length && text.at(i + 1).isLowSurrogate()) {
                code = QChar::surrogateToUcs4(c, text.at(i + 1));
                out += c;
                out += text.at(++i);
                continue;
            }
            if (c.isSurrogate() || !isXmlCharacter(code))
                return fail(QStringLiteral("The text holds the character U+%1, which XML cannot carry.")
                                .arg(uint(code), 4, 16, QLatin1Char('0')));
            switch (code) {
            case '&':
                out += QStringLiteral("&amp;");
                break;
            case '<':
                out += QStringLiteral("&lt;");
                break;
            case '>':
                out += QStringLiteral("&gt;");
                break;
            case '\r':
                // A raw carriage return would be folded into a line feed by the reader.
                out += QStringLiteral("&#13;");
                break;
            default:
                out += c;
            }
        }
        return true;
    }

    // Puts the text in unescaped, so callers may pass only text without markup characters;
    // numbers, dates and base64 qualify. Free text goes through writeText().
    bool writeSimple(const QString &element, const QString &text, int depth)
    {
        indent(depth);
        out += QLatin1Char('<') + element + QLatin1Char('>') + text + QStringLiteral("</") + element +
               QStringLiteral(">\n");
        return true;
    }

    bool writeText(const QString &element, const QString &text, int depth)
    {
        indent(depth);
        out += QLatin1Char('<') + element + QLatin1Char('>');
        if (!appendEscaped(text))
            return false;
        out += QStringLiteral("</") + element + QStringLiteral(">\n");
        return true;
    }

    // Keys come in the map's sorted order, each directly followed by its value, which is the
    // pairing readDictionary() expects. The first entry that fails ends the write.
    bool writeDictionary(const QVariantMap &map, int depth)
    {
        indent(depth);
        if (map.isEmpty()) {
            out += QStringLiteral("<dict/>\n");
            return true;
        }
        out += QStringLiteral("<dict>\n");
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!writeText(QStringLiteral("key"), it.key(), depth + 1) || !write(it.value(), depth + 1))
                return false;
        }
        indent(depth);
        out += QStringLiteral("</dict>\n");
        return true;
    }

    bool writeArray(const QVariantList &list, int depth)
    {
        indent(depth);
        if (list.isEmpty()) {
            out += QStringLiteral("<array/>\n");
            return true;
        }
        out += QStringLiteral("<array>\n");
        for (const QVariant &element : list) {
            if (!write(element, depth + 1))
                return false;
        }
        indent(depth);
        out += QStringLiteral("</array>\n");
        return true;
    }
};

// Rebuilds the value of one document. readValue() starts on a value's start element and leaves the
// stream on its end element, so the caller's next token is whatever follows the value. An invalid
// QVariant means failure throughout; even an empty string or list gives a valid one.
class Reader {
public:
    explicit Reader(const QByteArray &data) : mXml(data) {}

    Error error;

    // Takes the value inside a plist element or, without that wrapper, the root element itself.
    // Depth starts at 0 on either path, so the wrapper does not count against the limit.
    QVariant readDocument()
    {
        if (nextSignificant() != QXmlStreamReader::StartElement)
            return fail(QStringLiteral("There is no property list in the text."));
        QVariant result;
        if (mXml.name() == QLatin1String("plist")) {
            if (nextSignificant() != QXmlStreamReader::StartElement)
                return fail(QStringLiteral("The property list holds no value."));
            result = readValue(0);
            if (!result.isValid())
                return {};
            if (nextSignificant() != QXmlStreamReader::EndElement)
                return fail(QStringLiteral("The property list holds more than one value."));
        } else {
            result = readValue(0);
            if (!result.isValid())
                return {};
        }
        // Only comments and blanks may follow; reading on to the end also catches a cut-off file.
        const QXmlStreamReader::TokenType after = nextSignificant();
        if (after != QXmlStreamReader::EndDocument)
            return fail(QStringLiteral("Unexpected content after the property list."));
        return result;
    }

private:
    QXmlStreamReader mXml;

    // Records only the first failure, so callers further up can fail again without hiding the
    // cause. A parser error outranks the description: after one the stream gives Invalid tokens,
    // which a caller would otherwise report as, say, a missing key. Returns an invalid variant for
    // the caller to pass on.
    QVariant fail(const QString &description)
    {
        if (!error.isNull())
            return {};
        const QString reason = mXml.hasError() ? mXml.errorString() : description;
        error = Error(kPropertyListErrorDomain, kPropertyListMalformed,
                      {{kLocalizedDescriptionKey, QStringLiteral("The property list is malformed at line %1, "
                                                                 "column %2: %3")
                                                      .arg(mXml.lineNumber())
                                                      .arg(mXml.columnNumber())
                                                      .arg(reason)},
                       {kLineNumberErrorKey, mXml.lineNumber()},
                       {kColumnNumberErrorKey, mXml.columnNumber()}});
        return {};
    }

    // The next token that carries meaning: comments, processing instructions, the DTD and blanks are
    // skipped. Answers Invalid on an XML error.
    QXmlStreamReader::TokenType nextSignificant()
    {
        while (true) {
            const QXmlStreamReader::TokenType token = mXml.readNext();
            switch (token) {
            case QXmlStreamReader::StartDocument:
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                continue;
            case QXmlStreamReader::Characters:
                // Blanks between elements are layout; other text is handed on, and the callers
                // refuse it.
                if (mXml.isWhitespace())
                    continue;
                return token;
            default:
                return token;
            }
        }
    }

    // Text content of the current element, which must hold nothing but text.
    bool elementText(QString &text)
    {
        // Reads through the end element and joins text split by comments; a child element raises a
        // parser error.
        text = mXml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (mXml.hasError())
            return false;
        // Broken UTF-16 or UTF-7 decodes to text that no property list can be written back with.
        if (const qsizetype at = indexOfLoneSurrogate(text); at >= 0) {
            fail(QStringLiteral("The text holds an unpaired surrogate (U+%1).")
                     .arg(QString::number(text.at(at).unicode(), 16).toUpper()));
            return false;
        }
        return true;
    }

    // Reads the value whose start element is the current token, through its end element.
    QVariant readValue(int depth)
    {
        if (depth > kMaxDepth)
            return fail(QStringLiteral("The property list is nested too deeply."));
        const QString name = mXml.name().toString();
        if (name == QLatin1String("dict"))
            return readDictionary(depth);
        if (name == QLatin1String("array"))
            return readArray(depth);

        QString text;
        // The remaining elements hold text or nothing, so it is read before the name is examined;
        // for true and false this moves past the end element. The empty description is never
        // shown: either the parser has an error or elementText() has already recorded one.
        if (!elementText(text))
            return fail({});
        if (name == QLatin1String("string"))
            return text;
        // Strings were returned above with their blanks intact; the other kinds ignore blanks
        // around their text.
        const QString trimmed = text.trimmed();
        if (name == QLatin1String("integer")) {
            bool ok = false;
            const qint64 number = trimmed.toLongLong(&ok);
            if (ok) {
                // The narrowest of three types is chosen: 5 gives an int, 3000000000 a qint64, and
                // 18446744073709551615 fails the signed parse and gives a quint64. An integer
                // therefore need not come back in the type it was written from.
                if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
                    return int(number);
                return number;
            }
            const quint64 unsignedNumber = trimmed.toULongLong(&ok);
            if (ok)
                return unsignedNumber;
            return fail(QStringLiteral("\"%1\" is not an integer.").arg(trimmed));
        }
        if (name == QLatin1String("real")) {
            const QString lower = trimmed.toLower();
            if (lower == QLatin1String("nan"))
                return std::numeric_limits<double>::quiet_NaN();
            if (lower == QLatin1String("+infinity") || lower == QLatin1String("infinity") ||
                lower == QLatin1String("+inf") || lower == QLatin1String("inf"))
                return std::numeric_limits<double>::infinity();
            if (lower == QLatin1String("-infinity") || lower == QLatin1String("-inf"))
                return -std::numeric_limits<double>::infinity();
            bool ok = false;
            const double number = trimmed.toDouble(&ok);
            if (!ok)
                return fail(QStringLiteral("\"%1\" is not a real number.").arg(trimmed));
            return number;
        }
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            if (!trimmed.isEmpty())
                return fail(QStringLiteral("A boolean element holds text."));
            return name == QLatin1String("true");
        }
        if (name == QLatin1String("date")) {
            const QDateTime date = QDateTime::fromString(trimmed, Qt::ISODate);
            if (!date.isValid())
                return fail(QStringLiteral("\"%1\" is not a date.").arg(trimmed));
            // An offset is converted away: 14:30:00+02:00 comes back as 12:30:00 UTC.
            return date.toUTC();
        }
        if (name == QLatin1String("data")) {
            // Encoded data may be wrapped and indented. The strict decoder would stop at those
            // blanks, so they are taken out first; other foreign characters still fail.
            QByteArray encoded = trimmed.toLatin1();
            encoded.replace(' ', "").replace('\t', "").replace('\n', "").replace('\r', "");
            const auto decoded =
                QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return fail(QStringLiteral("A data element does not hold base64 text."));
            return *decoded;
        }
        return fail(QStringLiteral("\"%1\" is not a property-list element.").arg(name));
    }

    // Each turn takes one key and its value. elementText() and readValue() consume their own end
    // elements, so an end element seen here can only be the dictionary's.
    QVariant readDictionary(int depth)
    {
        QVariantMap map;
        while (true) {
            const QXmlStreamReader::TokenType token = nextSignificant();
            if (token == QXmlStreamReader::EndElement)
                return map;
            if (token != QXmlStreamReader::StartElement || mXml.name() != QLatin1String("key"))
                return fail(QStringLiteral("A dictionary entry does not start with a key."));
            QString key;
            if (!elementText(key))
                return fail({});
            if (nextSignificant() != QXmlStreamReader::StartElement)
                return fail(QStringLiteral("The key \"%1\" has no value.").arg(key));
            const QVariant value = readValue(depth + 1);
            if (!value.isValid())
                return {};
            // A repeated key replaces the earlier value, so the last one wins.
            map.insert(key, value);
        }
    }

    // Elements keep their document order, and one bad element fails the whole array.
    QVariant readArray(int depth)
    {
        QVariantList list;
        while (true) {
            const QXmlStreamReader::TokenType token = nextSignificant();
            if (token == QXmlStreamReader::EndElement)
                return list;
            if (token != QXmlStreamReader::StartElement)
                return fail(QStringLiteral("An array holds something other than values."));
            const QVariant value = readValue(depth + 1);
            if (!value.isValid())
                return {};
            list.append(value);
        }
    }
};

// Rebuilds the error with the path added, keeping its domain, code and other details such as line
// and column. Does nothing when the caller wants no error or none occurred, so it can follow a
// successful read as well.
void addPath(Error *error, const QString &path)
{
    if (!error || error->isNull())
        return;
    QVariantMap info = error->userInfo();
    info.insert(kFilePathErrorKey, path);
    *error = Error(error->domain(), error->code(), info);
}

} // namespace

// On success error is overwritten too, with a null one, so an old failure does not linger.
QVariant PropertyList::fromData(const QByteArray &data, Error *error)
{
    Reader reader(data);
    const QVariant value = reader.readDocument();
    if (error)
        *error = reader.error;
    return reader.error.isNull() ? value : QVariant();
}

// An empty result means failure and nothing else, as a success holds at least the header and the
// closing tag; writeFile() relies on that.
QByteArray PropertyList::toData(const QVariant &value, Error *error)
{
    Writer writer;
    const bool written = writer.write(value, 0);
    if (error)
        *error = writer.error;
    if (!written)
        return {};
    QByteArray data(kHeader);
    data += writer.out.toUtf8();
    data += "</plist>\n";
    return data;
}

QVariant PropertyList::readFile(const QString &path, Error *error)
{
    QFile file(path);
    // Only a file is read: opening a pipe waits for a writer that may never come.
    const QFileInfo info(path);
    if ((info.exists() && !info.isFile()) || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = Error(
                kPropertyListErrorDomain, kPropertyListReadFailed,
                {{kLocalizedDescriptionKey,
                  QStringLiteral("The file \"%1\" could not be opened: %2").arg(path, file.errorString())},
                 {kFilePathErrorKey, path}});
        return {};
    }
    const QByteArray data = file.readAll();
    // readAll() returns what it got even when a read fails midway, so only the error state tells a
    // partial read from a complete one.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = Error(
                kPropertyListErrorDomain, kPropertyListReadFailed,
                {{kLocalizedDescriptionKey,
                  QStringLiteral("The file \"%1\" could not be read: %2").arg(path, file.errorString())},
                 {kFilePathErrorKey, path}});
        return {};
    }
    const QVariant value = fromData(data, error);
    addPath(error, path);
    return value;
}

bool PropertyList::writeFile(const QVariant &value, const QString &path, Error *error)
{
    // The whole text is made before the file is touched, so a value that cannot be converted
    // leaves an existing file as it was.
    const QByteArray data = toData(value, error);
    if (data.isEmpty()) {
        addPath(error, path);
        return false;
    }
    QString reason;
    if (!writeFileAtomically(data, path, &reason)) {
        if (error)
            *error = Error(kPropertyListErrorDomain, kPropertyListWriteFailed,
                           {{kLocalizedDescriptionKey,
                             QStringLiteral("The file \"%1\" could not be written: %2").arg(path, reason)},
                            {kFilePathErrorKey, path}});
        return false;
    }
    return true;
}

} // namespace platform
