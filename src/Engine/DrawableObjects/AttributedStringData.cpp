#include "Engine/DrawableObjects/AttributedStringData.h"

#include "Platform/Graphics/Color.h"

#include <QHash>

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

// The alpha text of the first entry for each whole length field ("11" is not "1").
QHash<qulonglong, QStringView> alphasByLength(QStringView body)
{
    QHash<qulonglong, QStringView> alphas;
    for (QStringView entry : body.split(QLatin1Char(','))) {
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        bool ok = false;
        const qulonglong length = entry.left(colon).toULongLong(&ok);
        if (ok && !alphas.contains(length))
            alphas.insert(length, entry.mid(colon + 1));
    }
    return alphas;
}

} // namespace

QByteArray alphaSupportRTFFromRange(const AttributedString &text, TextRange range,
                                    const QVariantMap &documentAttributes)
{
    QByteArray data = text.rtfFromRange(range, documentAttributes);
    QByteArray trailer = kRTFAlphaDefinition.toUtf8() + '{';
    text.enumerateAttribute(platform::kForegroundColorAttributeName, {0, text.length()},
                            [&](const QVariant &color, TextRange run) {
                                const double alpha = color.metaType() == QMetaType::fromType<Color>()
                                                         ? color.value<Color>().alphaComponent()
                                                         : 0.0;
                                trailer += QByteArray::number(run.length) + ':' +
                                           QByteArray::number(alpha, 'f', 6) + ',';
                                return true;
                            });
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

    // Colour runs are made of whole attribute runs, so the text is rebuilt run by run with the new colours.
    struct Change {
        TextRange range;
        QVariant color;
    };
    QList<Change> changes;
    const QHash<qulonglong, QStringView> alphas = alphasByLength(trailer.body);
    result->enumerateAttribute(
        platform::kForegroundColorAttributeName, {0, result->length()},
        [&](const QVariant &color, TextRange run) {
            bool ok = false;
            // The alpha is read in single precision, as it was stored.
            const float alpha = alphas.value(qulonglong(run.length)).trimmed().toFloat(&ok);
            if (ok && color.metaType() == QMetaType::fromType<Color>())
                changes.append(
                    {run, QVariant::fromValue(color.value<Color>().colorWithAlphaComponent(alpha))});
            return true;
        });
    if (changes.isEmpty())
        return result;
    AttributedString recoloured;
    qsizetype next = 0;
    for (AttributedString::Run &run : result->runs()) {
        while (next < changes.size() && changes[next].range.end() <= run.range.location)
            ++next;
        if (next < changes.size() && changes[next].range.contains(run.range.location))
            run.attributes.insert(platform::kForegroundColorAttributeName, changes[next].color);
        recoloured.append(result->string().mid(run.range.location, run.range.length), run.attributes);
    }
    return recoloured;
}

} // namespace AttributedStringData
