#include "Platform/Text/TextLineLayout.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace platform {

namespace {

bool sameFont(const QRawFont &a, const QRawFont &b)
{
    return a.familyName() == b.familyName() && a.styleName() == b.styleName() &&
           std::abs(a.pixelSize() - b.pixelSize()) < 1e-6;
}

} // namespace

QFont TextLineLayout::fontAtIndex(const AttributedString &text, qsizetype index)
{
    const QVariant font = text.attributeAtIndex(kFontAttributeName, index);
    if (font.metaType() == QMetaType::fromType<QFont>())
        return font.value<QFont>();
    return QFont();
}

double TextLineLayout::defaultLineHeightForFont(const QFont &font)
{
    return QFontMetricsF(font).lineSpacing();
}

BezierPath TextLineLayout::outlineForGlyph(const QRawFont &font, quint32 glyph)
{
    BezierPath outline;
    outline.appendBezierPathWithGlyph(glyph, font);
    return outline;
}

BezierPath TextLineLayout::outlineOfGlyph(int index) const
{
    if (index < 0 || index >= mGlyphs.size())
        return {};
    return outlineForGlyph(mGlyphs[index].rawFont, mGlyphs[index].glyph);
}

void TextLineLayout::drawGlyph(int index, GraphicsContext &context, QPointF origin) const
{
    if (index < 0 || index >= mGlyphs.size())
        return;
    const BezierPath outline =
        outlineOfGlyph(index).transformed(QTransform::fromTranslate(origin.x(), origin.y()));
    context.saveGraphicsState();
    context.setFillColor(mGlyphs[index].foregroundColor);
    context.fillPath(outline);
    context.restoreGraphicsState();
}

TextLineLayout TextLineLayout::layoutFirstLine(const AttributedString &text, double width,
                                               double lineFragmentPadding)
{
    TextLineLayout result;
    const QFont baseFont = fontAtIndex(text, 0);
    result.mLineHeight = defaultLineHeightForFont(baseFont);
    if (text.isEmpty())
        return result;

    // A paragraph break ends the line; Qt breaks lines only at line separators (same length, same indices).
    QString string = text.string();
    string.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(string, baseFont);
    layout.setFormats(text.formatRanges());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The first character's paragraph style places the line within the width.
    const QVariant paragraph = text.attributeAtIndex(kParagraphStyleAttributeName, 0);
    if (paragraph.metaType() == QMetaType::fromType<ParagraphStyle>())
        option.setAlignment(paragraph.value<ParagraphStyle>().qtAlignment());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return result;
    }
    line.setLineWidth(std::max(0.0, width - 2 * lineFragmentPadding));
    line.setPosition(QPointF(lineFragmentPadding, 0));
    layout.endLayout();

    result.mProcessedCharacterCount = line.textStart() + line.textLength();
    result.mAscent = line.ascent();

    // Qt answers glyphs per character range but not the character of each glyph: ask character by
    // character and give each glyph the first character that yields it.
    struct Found {
        QRawFont font;
        quint32 glyph;
        QPointF position;
        qsizetype character;
    };
    QList<Found> found;
    // Glyph and position identify a glyph; the font is compared only when those coincide.
    std::multimap<std::tuple<quint32, qreal, qreal>, qsizetype> seen;
    for (qsizetype i = line.textStart(); i < result.mProcessedCharacterCount; ++i) {
        for (const QGlyphRun &run : line.glyphRuns(int(i), 1)) {
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype g = 0; g < indexes.size(); ++g) {
                const auto key = std::make_tuple(indexes[g], positions[g].x(), positions[g].y());
                const auto [from, to] = seen.equal_range(key);
                const bool known = std::any_of(from, to, [&](const auto &entry) {
                    return sameFont(found[entry.second].font, run.rawFont());
                });
                if (known)
                    continue;
                seen.emplace(key, found.size());
                found.append({run.rawFont(), indexes[g], positions[g], i});
            }
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Found &a, const Found &b) { return a.position.x() < b.position.x(); });

    QHash<QString, QRawFont> requestedRawFonts;
    for (const Found &f : found) {
        LaidOutGlyph glyph;
        glyph.glyph = f.glyph;
        glyph.characterIndex = f.character;
        glyph.x = f.position.x();
        const QList<QPointF> advances = f.font.advancesForGlyphIndexes(QList<quint32>{f.glyph});
        glyph.advance = advances.isEmpty() ? 0.0 : advances.first().x();
        glyph.rawFont = f.font;
        glyph.requestedFont = fontAtIndex(text, f.character);
        const QString fontKey = glyph.requestedFont.key();
        auto requested = requestedRawFonts.find(fontKey);
        if (requested == requestedRawFonts.end())
            requested = requestedRawFonts.insert(fontKey, QRawFont::fromFont(glyph.requestedFont));
        glyph.substituted = !sameFont(f.font, *requested);
        const QVariant color = text.attributeAtIndex(kForegroundColorAttributeName, f.character);
        if (color.metaType() == QMetaType::fromType<Color>())
            glyph.foregroundColor = color.value<Color>();
        result.mGlyphs.append(glyph);
    }
    return result;
}

} // namespace platform
