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
#include <unordered_map>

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

GlyphOutline TextLineLayout::glyphOutline(const QRawFont &font, quint32 glyph)
{
    // Loading an outline runs the font's hinting program, most of a layout's time; a face at one size
    // gives the same outline every time. One cache per thread, as thumbnails draw on workers.
    struct Key {
        QString family;
        QString style;
        double pixelSize;
        int weight;
        int fontStyle;
        int hinting;
        quint32 glyph;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key &key) const
        {
            return qHashMulti(0, key.family, key.style, key.pixelSize, key.weight, key.fontStyle, key.hinting,
                              key.glyph);
        }
    };
    constexpr size_t kMaximumOutlines = 50000;
    thread_local std::unordered_map<Key, GlyphOutline, KeyHash> outlines;
    Key key{font.familyName(),
            font.styleName(),
            font.pixelSize(),
            font.weight(),
            int(font.style()),
            int(font.hintingPreference()),
            glyph};
    const auto found = outlines.find(key);
    if (found != outlines.end())
        return found->second;
    if (outlines.size() >= kMaximumOutlines)
        outlines.clear();
    GlyphOutline outline;
    outline.path.appendBezierPathWithGlyph(glyph, font);
    outline.bounds = outline.path.isEmpty() ? QRectF() : outline.path.bounds();
    outlines.emplace(std::move(key), outline);
    return outline;
}

BezierPath TextLineLayout::outlineForGlyph(const QRawFont &font, quint32 glyph)
{
    return glyphOutline(font, glyph).path;
}

QRawFont TextLineLayout::rawFontForFont(const QFont &font)
{
    // Making a raw font asks fontconfig to match the font; a text asks for the same few fonts again and
    // again.
    thread_local QHash<QString, QRawFont> rawFonts;
    // Most calls ask for the font of the call before, the same shared font.
    thread_local QFont lastFont;
    thread_local QRawFont lastRawFont;
    if (lastRawFont.isValid() && font == lastFont)
        return lastRawFont;
    const QString key = font.key();
    auto found = rawFonts.find(key);
    if (found == rawFonts.end()) {
        if (rawFonts.size() >= 256)
            rawFonts.clear();
        found = rawFonts.insert(key, QRawFont::fromFont(font));
    }
    lastFont = font;
    lastRawFont = *found;
    return *found;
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
    drawGlyph(mGlyphs[index], context, QTransform::fromTranslate(origin.x(), origin.y()));
}

void TextLineLayout::drawGlyph(const LaidOutGlyph &glyph, GraphicsContext &context,
                               const QTransform &placement)
{
    const GlyphOutline outline = glyphOutline(glyph.rawFont, glyph.glyph);
    context.saveGraphicsState();
    context.concatTransform(placement);
    if (!outline.path.isEmpty()) {
        context.setFillColor(glyph.foregroundColor);
        context.fillPath(outline.path);
    } else {
        QGlyphRun run;
        run.setRawFont(glyph.rawFont);
        run.setGlyphIndexes({glyph.glyph});
        run.setPositions({QPointF(0, 0)});
        QPainter *painter = context.painter();
        painter->save();
        // Glyph runs are drawn y down from their baseline.
        painter->scale(1, -1);
        painter->setPen(glyph.foregroundColor.toQColor());
        painter->drawGlyphRun(QPointF(0, 0), run);
        painter->restore();
    }
    context.restoreGraphicsState();
}

TextLineLayout TextLineLayout::layoutFirstLine(const AttributedString &text, double width,
                                               double lineFragmentPadding, qsizetype firstWindow)
{
    // Shaping and asking a layout for glyphs cost as much as the whole text, but the first line depends
    // only on the text up to its break and the character after it: lay out a window of the text, larger
    // until the line ends inside it.
    for (qsizetype window = std::max<qsizetype>(16, firstWindow); window < text.length(); window *= 2) {
        TextLineLayout line =
            layoutFirstLineOfWholeText(text.attributedSubstring({0, window}), width, lineFragmentPadding);
        if (line.mProcessedCharacterCount < window)
            return line;
    }
    return layoutFirstLineOfWholeText(text, width, lineFragmentPadding);
}

TextLineLayout TextLineLayout::layoutFirstLineOfWholeText(const AttributedString &text, double width,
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
    result.collectGlyphs(text, line);
    return result;
}

void TextLineLayout::collectGlyphs(const AttributedString &text, const QTextLine &line)
{
    const qsizetype start = line.textStart();
    const qsizetype end = start + line.textLength();
    mProcessedCharacterCount = end;
    mAscent = line.ascent();

    struct Found {
        QRawFont font;
        quint32 glyph;
        QPointF position;
        qsizetype character;
        double advance = -1.0; // not asked yet
    };
    QList<Found> found;
    // Most lines are set a glyph for each character in one font, in the order of the characters: then
    // the line's glyphs are the font's glyphs for its characters, and one request answers them all.
    const auto collectOneToOne = [&] {
        const QList<QGlyphRun> runs = line.glyphRuns();
        if (runs.size() != 1)
            return false;
        const QList<quint32> indexes = runs.first().glyphIndexes();
        const qsizetype shown = indexes.size();
        const QString &string = text.string();
        if (shown > end - start)
            return false;
        for (qsizetype i = start; i < end; ++i) {
            const char16_t c = string[i].unicode();
            // Below the combining marks, no controls; trailing blanks have no glyphs.
            const bool plain = c >= 0x20 && c < 0x300 && !(c >= 0x7f && c < 0xa0);
            if (i - start < shown ? !plain : c != u' ')
                return false;
        }
        const QRawFont font = runs.first().rawFont();
        if (font.glyphIndexesForString(string.mid(start, shown)) != indexes)
            return false;
        const QList<QPointF> positions = runs.first().positions();
        const QList<QPointF> advances = font.advancesForGlyphIndexes(indexes);
        found.reserve(shown);
        for (qsizetype g = 0; g < shown; ++g)
            found.append({font, indexes[g], positions[g], start + g, advances[g].x()});
        return true;
    };
    if (!collectOneToOne()) {
        found.clear();
        // Qt answers glyphs per character range but not the character of each glyph: ask character by
        // character and give each glyph the first character that yields it.
        // Glyph and position identify a glyph; the font is compared only when those coincide.
        std::multimap<std::tuple<quint32, qreal, qreal>, qsizetype> seen;
        for (qsizetype i = start; i < end; ++i) {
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
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Found &a, const Found &b) { return a.position.x() < b.position.x(); });

    for (const Found &f : found) {
        LaidOutGlyph glyph;
        glyph.glyph = f.glyph;
        glyph.characterIndex = f.character;
        glyph.x = f.position.x();
        if (f.advance >= 0.0) {
            glyph.advance = f.advance;
        } else {
            const QList<QPointF> advances = f.font.advancesForGlyphIndexes(QList<quint32>{f.glyph});
            glyph.advance = advances.isEmpty() ? 0.0 : advances.first().x();
        }
        glyph.rawFont = f.font;
        glyph.requestedFont = fontAtIndex(text, f.character);
        glyph.substituted = !sameFont(f.font, rawFontForFont(glyph.requestedFont));
        const QVariant color = text.attributeAtIndex(kForegroundColorAttributeName, f.character);
        if (color.metaType() == QMetaType::fromType<Color>())
            glyph.foregroundColor = color.value<Color>();
        mGlyphs.append(glyph);
    }
}

} // namespace platform
