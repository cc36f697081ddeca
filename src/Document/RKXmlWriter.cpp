#include "Document/RKXmlWriter.h"

#include "Platform/Foundation/DeferredWrites.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cstring>

namespace {
Q_LOGGING_CATEGORY(lcXmlWriter, "ravik.document.xml")

enum class Context { Name, Attribute, Text };

// The most bytes one UTF-16 unit becomes: "&quot;".
constexpr qsizetype kMaxBytesPerUnit = 6;

char *put(char *out, const char *text)
{
    while (*text)
        *out++ = *text++;
    return out;
}

// Writes text as UTF-8 from out on, escaped for where it stands, and answers the end; sets refused when
// XML cannot carry it (a control character, U+FFFE or U+FFFF, an unpaired surrogate). The escapes are
// those Qt's stream writer makes, so files keep the bytes they always had: markup characters and the
// double quote everywhere, tabs and line breaks in attribute values only; names are written as they are.
char *putEscaped(char *out, QStringView text, Context context, bool &refused)
{
    const char16_t *at = text.utf16();
    const char16_t *const end = at + text.size();
    while (at < end) {
        const char16_t c = *at++;
        if (c < 0x80) {
            if (context == Context::Name || (c >= 0x20 && c != u'<' && c != u'>' && c != u'&' && c != u'"')) {
                *out++ = char(c);
                continue;
            }
            const bool inAttribute = context == Context::Attribute;
            switch (c) {
            case u'<':
                out = put(out, "&lt;");
                break;
            case u'>':
                out = put(out, "&gt;");
                break;
            case u'&':
                out = put(out, "&amp;");
                break;
            case u'"':
                out = put(out, "&quot;");
                break;
            case u'\t':
                out = inAttribute ? put(out, "&#9;") : put(out, "\t");
                break;
            case u'\n':
                out = inAttribute ? put(out, "&#10;") : put(out, "\n");
                break;
            case u'\r':
                out = inAttribute ? put(out, "&#13;") : put(out, "\r");
                break;
            default:
                refused = true;
                break;
            }
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && at < end && QChar::isLowSurrogate(*at)) {
            const char32_t u = QChar::surrogateToUcs4(c, *at++);
            *out++ = char(0xF0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3F));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(c) || (context != Context::Name && c >= 0xFFFE)) {
            refused = true;
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The order of QString's comparison (UTF-16 units), without a call per comparison: attribute names are
// short and differ early.
bool nameLess(const QString &a, const QString &b)
{
    const char16_t *pa = QStringView(a).utf16();
    const char16_t *pb = QStringView(b).utf16();
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (pa[i] != pb[i])
            return pa[i] < pb[i];
    }
    return a.size() < b.size();
}

} // namespace

char *RKXmlWriter::space(qsizetype bytes)
{
    if (mData.size() - mLength < bytes)
        mData.resize(std::max(mData.size() * 2, mLength + bytes));
    return mData.data() + mLength;
}

void RKXmlWriter::append(const char *text)
{
    const qsizetype length = qsizetype(std::strlen(text));
    std::memcpy(space(length), text, size_t(length));
    mLength += length;
}

void RKXmlWriter::append(QStringView text, bool inAttribute)
{
    char *out = space(text.size() * kMaxBytesPerUnit);
    mLength = putEscaped(out, text, inAttribute ? Context::Attribute : Context::Text, mFailed) - mData.data();
}

void RKXmlWriter::appendName(QStringView name)
{
    char *out = space(name.size() * kMaxBytesPerUnit);
    mLength = putEscaped(out, name, Context::Name, mFailed) - mData.data();
}

RKXmlWriter::RKXmlWriter()
{
    mData.resize(4096);
    append(R"(<?xml version="1.0" encoding="UTF-8"?>)");
}

void RKXmlWriter::writeAttributes()
{
    std::sort(mAttributes.begin(), mAttributes.end(),
              [](const Attribute &a, const Attribute &b) { return nameLess(a.name, b.name); });
    for (const Attribute &attribute : mAttributes) {
        append(" ");
        appendName(attribute.name);
        append("=\"");
        append(attribute.value, true);
        append("\"");
    }
    mAttributes.clear();
}

void RKXmlWriter::openContent()
{
    if (!mStartTagOpen)
        return;
    writeAttributes();
    append(">");
    mStartTagOpen = false;
}

void RKXmlWriter::startElement(const QString &name)
{
    if (mRootEnded) {
        qCWarning(lcXmlWriter) << "A second root element" << name << "makes no XML document";
        mFailed = true;
    }
    openContent();
    append("<");
    appendName(name);
    mOpenElements.push_back(name);
    mStartTagOpen = true;
}

void RKXmlWriter::endElement()
{
    if (mOpenElements.empty()) {
        qCWarning(lcXmlWriter) << "An element ended that was never started";
        mFailed = true;
        return;
    }
    if (mStartTagOpen) {
        writeAttributes();
        append("/>");
        mStartTagOpen = false;
    } else {
        append("</");
        appendName(mOpenElements.back());
        append(">");
    }
    mOpenElements.pop_back();
    mRootEnded = mOpenElements.empty();
}

void RKXmlWriter::writeElementWithValue(const QString &text, const QString &name)
{
    startElement(name);
    openContent();
    append(text, false);
    // The content is written, so the element ends with a closing tag even when the text is empty.
    endElement();
}

void RKXmlWriter::appendPreservedMarkup(const QString &markup)
{
    if (mOpenElements.empty()) {
        qCWarning(lcXmlWriter) << "Kept markup has no element to go in";
        mFailed = true;
        return;
    }
    openContent();
    const QByteArray bytes = markup.toUtf8();
    std::memcpy(space(bytes.size()), bytes.constData(), size_t(bytes.size()));
    mLength += bytes.size();
}

void RKXmlWriter::setStringAttribute(const QString &name, const QString &value)
{
    if (!mStartTagOpen) {
        qCWarning(lcXmlWriter) << "The attribute" << name << "comes after its element's content";
        mFailed = true;
        return;
    }
    for (Attribute &attribute : mAttributes) {
        if (attribute.name == name) {
            attribute.value = value;
            return;
        }
    }
    mAttributes.push_back({name, value});
}

void RKXmlWriter::setAttributeDictionary(const QVariantMap &dictionary)
{
    if (!mStartTagOpen) {
        qCWarning(lcXmlWriter) << "Attributes come after their element's content";
        mFailed = true;
        return;
    }
    mAttributes.clear();
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        mAttributes.push_back({it.key(), it.value().toString()});
}

QByteArray RKXmlWriter::xmlData() const
{
    if (!mRootEnded) {
        qCWarning(lcXmlWriter) << "The document's root element is not complete";
        return {};
    }
    // Text that XML cannot carry (an unpaired surrogate in a name or value) would not read back, so
    // nothing is written at all.
    if (mFailed) {
        qCWarning(lcXmlWriter) << "The document holds text that cannot be written as XML";
        return {};
    }
    return mData.left(mLength);
}

bool RKXmlWriter::writeToFile(const QString &filePath) const
{
    const QByteArray data = xmlData();
    if (data.isEmpty()) {
        qCWarning(lcXmlWriter) << "Nothing to write to" << filePath;
        return false;
    }
    // As every file of a package is written, so that an import's deferred syncs take the XML too.
    QString reason;
    if (!platform::writeFileAtomically(data, filePath, &reason)) {
        qCWarning(lcXmlWriter) << "Cannot write" << filePath << ":" << reason;
        return false;
    }
    return true;
}
