/*
 * Splits decoded XML text into tokens, one for each call of readNext, and stops at the first
 * breach of well-formedness. A single position moves through the text: readNext looks at the
 * characters there and hands over to the method for that kind of markup, which steps past it and
 * leaves a name, attributes or text behind. Open element names and declared prefixes sit on two
 * stacks that have to shrink together. Errors go through fail, which records reason and place and
 * ends reading. The stacked names and the cache keys are views of the text, so the text must
 * outlive the reader.
 */
#include "Platform/Foundation/XmlTextReader.h"

namespace platform {

namespace {

bool isBlank(char16_t c)
{
    // Just these four count as blanks. QChar::isSpace would also take the no-break space and other
    // Unicode spaces, which are ordinary text in XML.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Characters XML allows, as UTF-16 units; the decoder has already refused unpaired surrogates.
bool isAllowedUnit(char16_t c)
{
    // Below 0x20 only tab, LF and CR pass, and 0xFFFE and 0xFFFF are refused. Surrogates pass,
    // since one unit of a pair cannot tell which character the pair stands for.
    return c >= 0x20 ? c < 0xFFFE : (c == u'\t' || c == u'\n' || c == u'\r');
}

bool isNameStart(char32_t c)
{
    // The colon is taken like a letter here; readName afterwards limits how many a name has and
    // where.
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':';
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c)
{
    // Digits, "-" and "." may continue a name but not start one: "a-1" is a name, "1-a" is not.
    if (c < 0x80)
        return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
    return isNameStart(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || c == 0x203F || c == 0x2040;
}

bool isAllowedCodePoint(char32_t c)
{
    // Used on the result of a character reference, which the decoder has never seen. Leaving out
    // 0xD800 to 0xDFFF keeps "&#xD800;" from putting half a surrogate pair into a string.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Attribute names are read as loosely as Qt's reader has always read them, so that every document
// that opened before still opens: anything but markup, blanks and a few operators, not starting with
// a digit, "-", "." or a control character.
bool isAttributeNameChar(char32_t c, bool first)
{
    // This loose rule applies when readName is called with its second argument true, as
    // readProcessingInstruction does for a target; with the default argument the strict name rules
    // hold.
    switch (c) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\r':
    case u'&':
    case u'#':
    case u'\'':
    case u'"':
    case u'<':
    case u'>':
    case u'[':
    case u']':
    case u'=':
    case u'%':
    case u'/':
    case u';':
    case u'?':
    case u'!':
    case u'|':
    case u',':
    case u'(':
    case u')':
    case u'+':
    case u'*':
        return false;
    case u'^':
        return first;
    default:
        break;
    }
    if (first)
        return c >= 0x20 && c != 0xFFFE && c != 0xFFFF && !(c >= u'0' && c <= u'9') && c != u'-' && c != u'.';
    return true;
}

const QString kPrematureEnd = QStringLiteral("Premature end of document.");

} // namespace

// Steps over blanks, instructions and comments and judges by the first thing that is none of
// these. The XML declaration is passed as an instruction, since it also runs from "<?" to "?>". A
// "<!DOCTYPE" inside a comment is stepped over with the comment and does not count.
bool XmlTextReader::hasDoctype(QStringView text)
{
    qsizetype at = text.startsWith(u'\xFEFF') ? 1 : 0;
    const qsizetype length = text.size();
    while (at < length) {
        const QStringView rest = text.mid(at);
        if (isBlank(rest.front().unicode())) {
            ++at;
        } else if (rest.startsWith(u"<?")) {
            const qsizetype end = text.indexOf(u"?>", at + 2);
            // Markup that never ends gives false, here and for a comment below; readNext then
            // reports the error when it reads such text.
            if (end < 0)
                return false;
            at = end + 2;
        } else if (rest.startsWith(u"<!--")) {
            const qsizetype end = text.indexOf(u"-->", at + 4);
            if (end < 0)
                return false;
            at = end + 3;
        } else {
            return rest.startsWith(u"<!DOCTYPE");
        }
    }
    return false;
}

qint64 XmlTextReader::lineNumber() const
{
    // CR LF and a lone CR each end a line, as a lone LF does.
    const QStringView before = mText.first(std::min(mPosition, mText.size()));
    qint64 line = 1 + before.count(u'\n');
    if (before.contains(u'\r')) {
        for (qsizetype i = 0; i < before.size(); ++i) {
            // The next character is looked up in the whole text, not in the part before the
            // position. Otherwise a position between CR and LF would count the CR as a line end of
            // its own.
            if (before[i] == u'\r' && (i + 1 >= mText.size() || mText[i + 1] != u'\n'))
                ++line;
        }
    }
    return line;
}

qint64 XmlTextReader::columnNumber() const
{
    // Counts UTF-16 units back to the last line end, so a character stored as a surrogate pair
    // takes two columns, and the place right after a line end is column 0.
    const qsizetype at = std::min(mPosition, mText.size());
    qsizetype start = at;
    while (start > 0 && mText[start - 1] != u'\n' && mText[start - 1] != u'\r')
        --start;
    return at - start;
}

XmlTextReader::Token XmlTextReader::fail(const QString &reason)
{
    return fail(reason, mPosition);
}

XmlTextReader::Token XmlTextReader::fail(const QString &reason, qsizetype at)
{
    // Setting mAtEnd makes every later readNext return Invalid. A second call would replace reason
    // and place, so a caller whose helper has already failed returns Invalid without calling this
    // again. The position moves to the fault because lineNumber and columnNumber are worked out
    // from it.
    mError = reason;
    mPosition = at;
    mAtEnd = true;
    return Invalid;
}

bool XmlTextReader::startsWith(QLatin1StringView marker) const
{
    // At the end of the text mid gives an empty view, so a marker cut short by the end simply does
    // not match and no length check is needed.
    return mText.mid(mPosition).startsWith(marker);
}

void XmlTextReader::skipBlanks()
{
    while (mPosition < mText.size() && isBlank(mText[mPosition].unicode()))
        ++mPosition;
}

// A name holds at most one colon, neither first nor last, as Qt's reader has always asked of the
// names in our documents (prefix and local part).
bool XmlTextReader::readName(QStringView &name, bool attribute)
{
    // Reads the longest run of name characters and returns false when it is empty or its colons
    // are misplaced. No error is set here: callers call fail themselves, and they can tell a name
    // cut off by the end of the text by the position standing there.
    const qsizetype start = mPosition;
    const qsizetype length = mText.size();
    const QChar *text = mText.data();
    // Names in our documents are ASCII letters and digits: those are taken without the full rules.
    while (mPosition < length) {
        const char16_t c = text[mPosition].unicode();
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' ||
                           (mPosition > start && c >= u'0' && c <= u'9');
        if (!plain)
            break;
        ++mPosition;
    }
    const qsizetype plainEnd = mPosition;
    // Continues where the quick loop stopped: of "a-b" that loop takes "a" and this one "-b". The
    // start is still the name's start, so the stricter rule for a first character applies only if
    // nothing was taken before.
    while (mPosition < length) {
        char32_t c = text[mPosition].unicode();
        qsizetype units = 1;
        // A pair is joined before the test, because the name ranges above 0xFFFF are given as code
        // points, and then both units are stepped over together.
        if (QChar::isHighSurrogate(c) && mPosition + 1 < length) {
            c = QChar::surrogateToUcs4(char16_t(c), text[mPosition + 1].unicode());
            units = 2;
        }
        const bool first = mPosition == start;
        if (!(attribute ? isAttributeNameChar(c, first) : first ? isNameStart(c) : isNameChar(c)))
            break;
        mPosition += units;
    }
    name = mText.sliced(start, mPosition - start);
    // If the second loop added nothing, the name has no colon and only its length matters.
    if (mPosition == plainEnd)
        return !name.isEmpty();
    // "a:b" passes, while ":a", "a:" and "a:b:c" are refused. The position stays behind the
    // refused name.
    const qsizetype colon = name.indexOf(u':');
    return !name.isEmpty() &&
           (colon < 0 || (colon > 0 && colon + 1 < name.size() && name.indexOf(u':', colon + 1) < 0));
}

const QString &XmlTextReader::cachedName(QStringView name)
{
    // The key is the view itself, not a copy, so it must point into mText, which lives as long as
    // the cache. The returned reference holds until the next new name is inserted, as that may
    // move the table's entries.
    auto known = mNames.constFind(name);
    if (known == mNames.constEnd())
        known = mNames.insert(name, name.toString());
    return *known;
}

// At "&": appends what the reference stands for. False (with the error set) when it is not one.
bool XmlTextReader::readReference(QString &into)
{
    const qsizetype start = mPosition;
    // The search may run past the value or text run being decoded. That does no harm: a body
    // reaching over a "<" or a closing quote matches none of the forms below, so a resolved
    // reference always ends inside its run.
    const qsizetype end = mText.indexOf(u';', start + 1);
    if (end < 0) {
        fail(QStringLiteral("Unterminated reference."), start);
        return false;
    }
    const QStringView body = mText.sliced(start + 1, end - start - 1);
    if (body.startsWith(u'#')) {
        // For "&#x41;" the body is "#x41", the digits are "41" and the value is 4 * 16 + 1 = 65,
        // the letter A. Only a small "x" marks hexadecimal; with a capital one the "X" is taken as
        // a decimal digit and refused.
        const bool hex = body.size() > 1 && body[1] == u'x';
        const QStringView digits = body.sliced(hex ? 2 : 1);
        char32_t value = 0;
        bool good = !digits.isEmpty();
        for (const QChar digit : digits) {
            const int d = hex ? (digit.isDigit()                    ? digit.unicode() - u'0'
                                 : (digit >= u'a' && digit <= u'f') ? digit.unicode() - u'a' + 10
                                 : (digit >= u'A' && digit <= u'F') ? digit.unicode() - u'A' + 10
                                                                    : -1)
                              : (digit >= u'0' && digit <= u'9' ? digit.unicode() - u'0' : -1);
            if (d < 0) {
                good = false;
                break;
            }
            value = value * (hex ? 16 : 10) + char32_t(d);
            // Once false, good stays false, so a long row of digits that wraps the value round to
            // a small number is still refused.
            if (value > 0x10FFFF)
                good = false;
        }
        if (!good || !isAllowedCodePoint(value)) {
            fail(QStringLiteral("Invalid character reference."), start);
            return false;
        }
        // A value above 0xFFFF adds two units, a surrogate pair.
        into.append(QStringView(QChar::fromUcs4(value)));
    } else if (body == u"amp") {
        into.append(u'&');
    } else if (body == u"lt") {
        into.append(u'<');
    } else if (body == u"gt") {
        into.append(u'>');
    } else if (body == u"quot") {
        into.append(u'"');
    } else if (body == u"apos") {
        into.append(u'\'');
    } else {
        // The name is read only to choose the message: a malformed name and a well-formed but
        // unknown one are both errors. fail puts the position back to the "&".
        QStringView name;
        mPosition = start + 1;
        if (!readName(name) || mPosition != end)
            fail(QStringLiteral("Invalid entity reference."), start);
        else
            fail(QStringLiteral("Entity '%1' not declared.").arg(name), start);
        return false;
    }
    mPosition = end + 1;
    return true;
}

// At the opening quote. A value without references or line breaks is made in one step.
bool XmlTextReader::readAttributeValue(QString &value)
{
    const char16_t quote = mText[mPosition].unicode();
    // From here the position stands behind the quote, where decodeUpTo has to start if the value
    // turns out not to be plain.
    const qsizetype start = ++mPosition;
    const qsizetype length = mText.size();
    bool plain = true;
    qsizetype at = start;
    for (; at < length; ++at) {
        const char16_t c = mText[at].unicode();
        if (c == quote)
            break;
        if (c == u'<') {
            fail(QStringLiteral("'<' is not allowed in an attribute value."), at);
            return false;
        }
        if (!isAllowedUnit(c)) {
            fail(QStringLiteral("Invalid XML character."), at);
            return false;
        }
        // These are the characters decodeUpTo would change. A plain space is not among them, so
        // values with spaces still take the short way.
        if (c == u'&' || c == u'\t' || c == u'\n' || c == u'\r')
            plain = false;
    }
    if (at >= length) {
        fail(kPrematureEnd, length);
        return false;
    }
    if (plain) {
        value = mText.sliced(start, at - start).toString();
        mPosition = at + 1;
        return true;
    }
    // The scan has checked every raw character and found the closing quote, so only a bad
    // reference can fail here. A "<" written as "&lt;" is fine, since the check above looks at the
    // raw text.
    if (!decodeUpTo(at, value, AttributeValue))
        return false;
    mPosition = at + 1;
    return true;
}

// Decodes the text from here up to end into the string: line ends count once (CR LF and a lone CR
// read as LF), references are resolved except in CDATA, and in an attribute value every blank but a
// space becomes a space.
bool XmlTextReader::decodeUpTo(qsizetype end, QString &into, Decoding decoding)
{
    into.clear();
    // The raw length is enough room: a reference is longer than the one or two units it yields,
    // and CR LF shrinks to one.
    into.reserve(end - mPosition);
    while (mPosition < end) {
        char16_t c = mText[mPosition].unicode();
        if (c == u'&' && decoding != CData) {
            // What a reference yields is appended there and skips the blank handling below.
            // "&#10;" in an attribute value therefore stays a line feed, while a line break typed
            // into the value becomes a space.
            if (!readReference(into))
                return false;
            continue;
        }
        if (c == u'\r') {
            // Stepping onto the LF makes the pair count once: "a\r\nb" becomes "a", LF, "b" in
            // text and "a b" in an attribute value.
            if (mPosition + 1 < end && mText[mPosition + 1] == u'\n')
                ++mPosition;
            c = u'\n';
        }
        into.append(decoding == AttributeValue && isBlank(c) ? QChar(u' ') : QChar(c));
        ++mPosition;
    }
    return true;
}

bool XmlTextReader::checkCharacters(qsizetype from, qsizetype to)
{
    // Looks without moving the position, except on failure, when fail sets it to the bad
    // character.
    for (qsizetype i = from; i < to; ++i) {
        if (!isAllowedUnit(mText[i].unicode())) {
            fail(QStringLiteral("Invalid XML character."), i);
            return false;
        }
    }
    return true;
}

XmlTextReader::Token XmlTextReader::readNext()
{
    // This also holds after EndDocument: a further call gives Invalid with no error set, so
    // hasError is what tells a fault from a finished document.
    if (mAtEnd)
        return Invalid;
    if (mPendingEnd) { // the end of an element written as "<name/>"
        mPendingEnd = false;
        // An element written this way was never put on mOpen, so the depth is still the one its
        // prefixes were declared at. mName still holds its name from the start token.
        endPrefixes();
        return EndElement;
    }
    if (!mStarted) {
        mStarted = true;
        if (mText.startsWith(u'\xFEFF'))
            ++mPosition;
        // The character after "<?xml" decides, so that "<?xml-stylesheet" is read as an ordinary
        // instruction. StartDocument comes only from a declaration; a document without one begins
        // with its first other token.
        if (startsWith(QLatin1StringView("<?xml")) && mPosition + 5 < mText.size() &&
            (isBlank(mText[mPosition + 5].unicode()) || mText[mPosition + 5] == u'?'))
            return readDeclaration();
    }
    const qsizetype length = mText.size();
    if (mOpen.isEmpty()) {
        skipBlanks(); // only blanks may stand outside the root element
        if (mPosition >= length) {
            if (!mRootSeen)
                return fail(kPrematureEnd);
            mAtEnd = true;
            return EndDocument;
        }
    }
    // Reached with an element still open: the text ended before its end tag.
    if (mPosition >= length)
        return fail(kPrematureEnd);
    if (mText[mPosition] != u'<') {
        if (mOpen.isEmpty())
            return fail(mRootSeen ? QStringLiteral("Extra content at end of document.")
                                  : QStringLiteral("Start tag expected."));
        return readText();
    }
    if (startsWith(QLatin1StringView("</")))
        return readEndTag();
    if (startsWith(QLatin1StringView("<!--")))
        return readComment();
    // Outside the root element CDATA is not taken here and ends as unexpected markup below. The
    // longer markers must be tried before the bare "<!", which would match them all.
    if (startsWith(QLatin1StringView("<![CDATA[")) && !mOpen.isEmpty())
        return readCData();
    if (startsWith(QLatin1StringView("<?")))
        return readProcessingInstruction();
    if (startsWith(QLatin1StringView("<!")))
        return fail(mPosition + 2 >= length ? kPrematureEnd : QStringLiteral("Unexpected markup."));
    return readStartTag();
}

XmlTextReader::Token XmlTextReader::readDeclaration()
{
    // Steps over "<?xml". The three parts are tried in their fixed order, so one out of place is
    // left unread and makes the final test for "?>" fail.
    mPosition += 5;
    // Reads ` name = "value"`; the value's characters are checked by the caller.
    auto pseudoAttribute = [this](QLatin1StringView name, QStringView &value) {
        const qsizetype before = mPosition;
        skipBlanks();
        // At least one blank is required before each name. On false the position stays where
        // reading stopped, so the caller has to put it back if the part is optional.
        if (mPosition == before || !startsWith(name))
            return false;
        mPosition += name.size();
        skipBlanks();
        if (mPosition >= mText.size() || mText[mPosition] != u'=')
            return false;
        ++mPosition;
        skipBlanks();
        if (mPosition >= mText.size() || (mText[mPosition] != u'"' && mText[mPosition] != u'\''))
            return false;
        const char16_t quote = mText[mPosition].unicode();
        const qsizetype end = mText.indexOf(QChar(quote), mPosition + 1);
        if (end < 0)
            return false;
        value = mText.sliced(mPosition + 1, end - mPosition - 1);
        mPosition = end + 1;
        return true;
    };
    const QString bad = QStringLiteral("Invalid XML declaration.");
    QStringView version;
    if (!pseudoAttribute(QLatin1StringView("version"), version))
        return fail(mPosition >= mText.size() ? kPrematureEnd : bad);
    if (version != u"1.0")
        return fail(QStringLiteral("Unsupported XML version."));
    qsizetype mark = mPosition;
    QStringView encoding;
    if (pseudoAttribute(QLatin1StringView("encoding"), encoding)) {
        // Only the form of the name is checked. The text has been decoded already, so the encoding
        // named here changes nothing.
        bool good = !encoding.isEmpty() && encoding.front().isLetter() && encoding.front().unicode() < 0x80;
        for (const QChar c : encoding) {
            const char16_t u = c.unicode();
            good = good && ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                            (u >= u'0' && u <= u'9') || u == u'.' || u == u'_' || u == u'-');
        }
        if (!good)
            return fail(QStringLiteral("%1 is an invalid encoding name.").arg(encoding));
        mark = mPosition;
    } else {
        mPosition = mark;
    }
    QStringView standalone;
    if (pseudoAttribute(QLatin1StringView("standalone"), standalone)) {
        if (standalone != u"yes" && standalone != u"no")
            return fail(QStringLiteral("Standalone accepts only yes or no."));
    } else {
        // Back to the end of the last part that was read, so that the check for "?>" does not
        // start in the middle of a failed attempt.
        mPosition = mark;
    }
    skipBlanks();
    if (mPosition + 1 >= mText.size())
        return fail(kPrematureEnd);
    if (!startsWith(QLatin1StringView("?>")))
        return fail(bad);
    mPosition += 2;
    return StartDocument;
}

XmlTextReader::Token XmlTextReader::readStartTag()
{
    const qsizetype tagStart = mPosition++;
    QStringView name;
    if (!readName(name))
        return fail(mPosition >= mText.size() ? kPrematureEnd : QStringLiteral("Expected an element name."));
    if (mOpen.isEmpty()) {
        // mOpen is empty again once the root has ended, so mRootSeen is needed to refuse a second
        // root such as "<a/><b/>".
        if (mRootSeen)
            return fail(QStringLiteral("Extra content at end of document."), tagStart);
        mRootSeen = true;
    }
    mName = cachedName(name);
    mAttributes.clear();
    const qsizetype length = mText.size();
    while (true) {
        const qsizetype beforeBlanks = mPosition;
        skipBlanks();
        if (mPosition >= length)
            return fail(kPrematureEnd);
        const char16_t c = mText[mPosition].unicode();
        if (c == u'>') {
            ++mPosition;
            // Prefixes are declared before the name goes on mOpen, so their depth is the number of
            // elements around this one. endPrefixes runs after the name has been taken off and
            // sees the same number. Swapping these steps would leave prefixes in force after their
            // element.
            if (!declarePrefixes(name, tagStart))
                return Invalid;
            mOpen.append(name);
            return StartElement;
        }
        if (c == u'/') {
            if (mPosition + 1 >= length)
                return fail(kPrematureEnd, length);
            if (mText[mPosition + 1] != u'>')
                return fail(QStringLiteral("Expected '>' after '/'."));
            mPosition += 2;
            if (!declarePrefixes(name, tagStart))
                return Invalid;
            // The element is not put on mOpen; the next readNext delivers its end without reading
            // further.
            mPendingEnd = true;
            return StartElement;
        }
        QStringView attributeName;
        // An attribute must be set off by a blank, so a="1"b="2" is refused. ">" and "/" were
        // handled before and may follow directly.
        if (mPosition == beforeBlanks || !readName(attributeName))
            return fail(QStringLiteral("Expected an attribute or the end of the tag."));
        skipBlanks();
        if (mPosition >= length)
            return fail(kPrematureEnd);
        if (mText[mPosition] != u'=')
            return fail(QStringLiteral("Expected '=' after an attribute name."));
        ++mPosition;
        skipBlanks();
        if (mPosition >= length)
            return fail(kPrematureEnd);
        if (mText[mPosition] != u'"' && mText[mPosition] != u'\'')
            return fail(QStringLiteral("Expected a quoted attribute value."));
        // The reference stays good until the append below, because reading the value adds no name
        // to the cache.
        const QString &key = cachedName(attributeName);
        // Names come from the cache, so one name is always the same string.
        for (const auto &[known, value] : std::as_const(mAttributes)) {
            // Comparing addresses is enough only because both strings share the cache's data; a
            // name made in another way would slip through.
            if (known.constData() == key.constData())
                return fail(QStringLiteral("Attribute '%1' redefined.").arg(key));
        }
        QString value;
        if (!readAttributeValue(value))
            return Invalid;
        mAttributes.append({key, std::move(value)});
    }
}

XmlTextReader::Token XmlTextReader::readEndTag()
{
    const qsizetype tagStart = mPosition;
    mPosition += 2;
    QStringView name;
    if (!readName(name))
        return fail(mPosition >= mText.size() ? kPrematureEnd : QStringLiteral("Expected an element name."));
    skipBlanks();
    if (mPosition >= mText.size())
        return fail(kPrematureEnd);
    if (mText[mPosition] != u'>')
        return fail(QStringLiteral("Expected '>' at the end of a tag."));
    // Names are compared as written, prefix included, and an end tag with nothing open is a
    // mismatch too. The error is placed at the start of the tag.
    if (mOpen.isEmpty() || mOpen.last() != name)
        return fail(QStringLiteral("Opening and ending tag mismatch."), tagStart);
    ++mPosition;
    mOpen.removeLast();
    // Must follow removeLast, since the depth is taken from the size of mOpen.
    endPrefixes();
    mName = cachedName(name);
    return EndElement;
}

namespace {
QStringView prefixOf(QStringView name)
{
    const qsizetype colon = name.indexOf(u':');
    return colon < 0 ? QStringView() : name.first(colon);
}
} // namespace

// Names stay as written (prefix and all, nothing is resolved), but every prefix must be declared on the
// element or one around it, so that what the program keeps of an element it cannot read and writes back
// is as well-formed as what it read.
bool XmlTextReader::declarePrefixes(QStringView elementName, qsizetype tagStart)
{
    // All of the element's declarations are gathered before any name is checked, because a prefix
    // may be used earlier in the tag than it is declared: <a:b a:c="1" xmlns:a="u"> is accepted.
    const int depth = int(mOpen.size());
    for (const auto &[attribute, value] : std::as_const(mAttributes)) {
        if (prefixOf(attribute) != u"xmlns")
            continue;
        // Six units are "xmlns:", so "xmlns:a" gives "a". A plain "xmlns" has no prefix and was
        // passed over above.
        const QString prefix = attribute.sliced(6);
        if (value.isEmpty() || prefix == u"xmlns") {
            fail(QStringLiteral("Namespace prefix '%1' is declared wrongly.").arg(prefix), tagStart);
            return false;
        }
        mPrefixes.append({depth, prefix});
    }
    auto declared = [this](QStringView prefix) {
        // No prefix at all, "xml" and "xmlns" need no declaration.
        if (prefix.isEmpty() || prefix == u"xml" || prefix == u"xmlns")
            return true;
        for (const auto &[at, known] : std::as_const(mPrefixes)) {
            if (known == prefix)
                return true;
        }
        return false;
    };
    QStringView undeclared;
    if (!declared(prefixOf(elementName)))
        undeclared = prefixOf(elementName);
    // The first undeclared prefix is the one reported, the element's own before those of its
    // attributes.
    for (const auto &[attribute, value] : std::as_const(mAttributes)) {
        if (undeclared.isEmpty() && !declared(prefixOf(attribute)))
            undeclared = prefixOf(attribute);
    }
    if (undeclared.isEmpty())
        return true;
    fail(QStringLiteral("Namespace prefix '%1' not declared.").arg(undeclared), tagStart);
    return false;
}

void XmlTextReader::endPrefixes()
{
    const int depth = int(mOpen.size());
    // Entries lie in order of depth, so removing from the end is enough. When a child of the root
    // ends, mOpen holds one name and entries of depth 1 or more go, while the root's, at depth 0,
    // stay.
    while (!mPrefixes.isEmpty() && mPrefixes.last().first >= depth)
        mPrefixes.removeLast();
}

XmlTextReader::Token XmlTextReader::readText()
{
    const qsizetype start = mPosition;
    const qsizetype length = mText.size();
    bool plain = true;
    qsizetype at = start;
    for (; at < length; ++at) {
        const char16_t c = mText[at].unicode();
        if (c == u'<')
            break;
        if (!isAllowedUnit(c))
            return fail(QStringLiteral("Invalid XML character."), at);
        // A "]]>" is looked for only within this run, hence the distance from the start. Tabs and
        // line feeds stay as they are in text, so unlike in attribute values they do not rule out
        // the short way.
        if (c == u'&' || c == u'\r')
            plain = false;
        else if (c == u'>' && at >= start + 2 && mText[at - 1] == u']' && mText[at - 2] == u']')
            return fail(QStringLiteral("Sequence ']]>' not allowed in content."), at - 2);
    }
    if (plain) {
        mTextValue = mText.sliced(start, at - start).toString();
        mPosition = at;
        return Characters;
    }
    return decodeUpTo(at, mTextValue, Text) ? Characters : Invalid;
}

XmlTextReader::Token XmlTextReader::readComment()
{
    const qsizetype start = mPosition + 4;
    const qsizetype dashes = mText.indexOf(u"--", start);
    if (dashes < 0)
        return fail(kPrematureEnd, mText.size());
    // "--" as the very last characters means that the comment was cut off, not that it is
    // malformed.
    if (dashes + 2 >= mText.size())
        return fail(kPrematureEnd, mText.size());
    // The first "--" after the opening has to be the end, so "<!-- a -- b -->" fails at the inner
    // dashes.
    if (mText[dashes + 2] != u'>')
        return fail(QStringLiteral("'--' is not allowed in a comment."), dashes);
    if (!checkCharacters(start, dashes))
        return Invalid;
    mPosition = dashes + 3;
    return Other;
}

XmlTextReader::Token XmlTextReader::readCData()
{
    const qsizetype start = mPosition + 9;
    const qsizetype end = mText.indexOf(u"]]>", start);
    if (end < 0)
        return fail(kPrematureEnd, mText.size());
    if (!checkCharacters(start, end))
        return Invalid;
    mPosition = start;
    // Cannot fail, since references are not read in CDATA, so the result is not looked at. Empty
    // CDATA still gives a Characters token, with empty text.
    decodeUpTo(end, mTextValue, CData);
    mPosition = end + 3;
    return Characters;
}

XmlTextReader::Token XmlTextReader::readProcessingInstruction()
{
    const qsizetype start = mPosition;
    mPosition += 2;
    // Qt's reader takes a target without data as loosely as an attribute name, one with data as a
    // strict name; neither with a colon. Both are kept, so that what opened before still opens.
    QStringView target;
    if (!readName(target, true) || target.contains(u':'))
        return fail(mPosition >= mText.size() ? kPrematureEnd : QStringLiteral("Expected a target name."));
    // "xml" in any mix of cases is refused as a target, so a declaration after so much as a
    // leading blank or comment is an error.
    if (target.compare(u"xml", Qt::CaseInsensitive) == 0)
        return fail(QStringLiteral("XML declaration not at start of document."), start);
    const qsizetype end = mText.indexOf(u"?>", mPosition);
    if (end < 0)
        return fail(kPrematureEnd, mText.size());
    if (end > mPosition) {
        if (!isBlank(mText[mPosition].unicode()))
            return fail(QStringLiteral("Expected a blank after the target name."));
        const qsizetype after = mPosition;
        // Data follows, so the target is read again by the strict rule and must come out equally
        // long. "<?a$b?>" passes, but "<?a$b c?>" does not, as the strict reading stops after "a".
        // The position is put back afterwards.
        mPosition = start + 2;
        QStringView strict;
        if (!readName(strict) || strict.size() != target.size())
            return fail(QStringLiteral("Invalid target name."), start + 2);
        mPosition = after;
    }
    if (!checkCharacters(mPosition, end))
        return Invalid;
    mPosition = end + 2;
    return Other;
}

} // namespace platform
