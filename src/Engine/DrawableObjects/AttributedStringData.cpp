#include "Engine/DrawableObjects/AttributedStringData.h"

#include "Platform/Graphics/Color.h"

using platform::AttributedString;
using platform::Color;
using platform::TextRange;

namespace AttributedStringData {

namespace {

struct Trailer {
    qsizetype start = -1; // where the marker begins in the text
    QStringView body;     // between the braces
};

// The trailer is the last marker directly followed by "{" whose braces close at the very end of the text.
// A body holding braces or backslashes is RTF, not a trailer: the RTF writer escapes those in the text.
Trailer findTrailer(const QString &text)
{
    if (!text.endsWith(QLatin1Char('}')))
        return {};
    const qsizetype start = text.lastIndexOf(kRTFAlphaDefinition + QLatin1Char('{'));
    if (start < 0)
        return {};
    const qsizetype bodyStart = start + kRTFAlphaDefinition.size() + 1;
    const QStringView body = QStringView(text).mid(bodyStart, text.size() - 1 - bodyStart);
    for (const QChar c : body) {
        if (c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char('\\'))
            return {};
    }
    return {start, body};
}

// The alpha text of the first entry whose whole length field equals length; empty when there is none.
QStringView alphaForLength(QStringView body, qsizetype length)
{
    for (QStringView entry : body.split(QLatin1Char(','))) {
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        bool ok = false;
        const qulonglong entryLength = entry.left(colon).toULongLong(&ok);
        if (ok && entryLength == static_cast<qulonglong>(length))
            return entry.mid(colon + 1);
    }
    return {};
}

} // namespace

QByteArray alphaSupportRTFFromRange(const AttributedString &text, TextRange range,
                                    const QVariantMap &documentAttributes)
{
    QByteArray data = text.rtfFromRange(range, documentAttributes);
    QByteArray trailer = kRTFAlphaDefinition.toUtf8() + '{';
    qsizetype index = 0;
    while (index < text.length()) {
        TextRange run;
        const QVariant color = text.attributeAtIndex(platform::kForegroundColorAttributeName, index, &run);
        const double alpha =
            color.metaType() == QMetaType::fromType<Color>() ? color.value<Color>().alphaComponent() : 0.0;
        trailer += QByteArray::number(run.end() - index) + ':' + QByteArray::number(alpha, 'f', 6) + ',';
        index = run.end();
    }
    trailer += '}';
    return data + trailer;
}

std::optional<AttributedString> initWithAlphaSupportRTF(const QByteArray &data,
                                                        QVariantMap *documentAttributes)
{
    const QString text = QString::fromUtf8(data);
    const Trailer trailer = findTrailer(text);
    const QString rtf = trailer.start < 0 ? text : text.left(trailer.start);
    std::optional<AttributedString> result = AttributedString::fromRtf(rtf.toUtf8(), documentAttributes);
    if (!result || trailer.start < 0)
        return result;

    qsizetype index = 0;
    while (index < result->length()) {
        TextRange run;
        const QVariant color = result->attributeAtIndex(platform::kForegroundColorAttributeName, index, &run);
        const qsizetype length = run.end() - index;
        const QStringView alphaText = alphaForLength(trailer.body, length);
        bool ok = false;
        // The alpha is read in single precision, as it was stored.
        const float alpha = alphaText.trimmed().toFloat(&ok);
        if (ok && color.metaType() == QMetaType::fromType<Color>())
            result->addAttribute(platform::kForegroundColorAttributeName,
                                 QVariant::fromValue(color.value<Color>().colorWithAlphaComponent(alpha)),
                                 {index, length});
        index = run.end();
    }
    return result;
}

} // namespace AttributedStringData
