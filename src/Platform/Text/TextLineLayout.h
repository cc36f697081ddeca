#pragma once

#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Text/AttributedString.h"

#include <QFont>
#include <QList>
#include <QRawFont>
#include <QTextLine>

namespace platform {

// One glyph of a laid-out line.
struct LaidOutGlyph {
    quint32 glyph = 0;            // glyph code in rawFont
    qsizetype characterIndex = 0; // first character (UTF-16 index) the glyph shows
    double x = 0.0;               // pen position along the line, the line-fragment inset included
    double advance = 0.0;         // width of the glyph's box
    QRawFont rawFont;             // the font the glyph is set in
    QFont requestedFont;          // the font the text asks for at the glyph's character
    bool substituted = false;     // set in a fallback font because the requested font lacks the character
    Color foregroundColor = Color::blackColor(); // the text colour at the character
};

struct GlyphOutline {
    BezierPath path; // origin on the baseline, y up
    QRectF bounds;   // of the path; null for a glyph without contours
};

// The first line of styled text laid out at a width, as a text container lays out a line: the line
// fragment starts at the inset from the left edge and the text wraps at words (inside a word when it alone
// is too long) before the width less the inset on both sides.
class TextLineLayout {
public:
    static constexpr double kDefaultLineFragmentPadding = 5.0;
    static constexpr qsizetype kFirstWindow = 512;

    // Shapes a window of the text, from firstWindow characters and larger until the line ends inside it:
    // a caller laying out line after line knows about how long the next one is.
    static TextLineLayout layoutFirstLine(const AttributedString &text, double width,
                                          double lineFragmentPadding = kDefaultLineFragmentPadding,
                                          qsizetype firstWindow = kFirstWindow);

    // The font attribute at index, or the default font.
    static QFont fontAtIndex(const AttributedString &text, qsizetype index);
    // Ascent, descent and leading of the font.
    static double defaultLineHeightForFont(const QFont &font);
    // The glyph's outline with its origin on the baseline, y up; empty for a glyph without contours.
    static BezierPath outlineForGlyph(const QRawFont &font, quint32 glyph);
    // The same with its bounds; both remembered per face, size and glyph.
    static GlyphOutline glyphOutline(const QRawFont &font, quint32 glyph);
    // The raw font Qt matches for the font, remembered per font.
    static QRawFont rawFontForFont(const QFont &font);

    // In visual order along the line.
    const QList<LaidOutGlyph> &glyphs() const { return mGlyphs; }
    // How many characters of the text the line took: the end of its character range.
    qsizetype processedCharacterCount() const { return mProcessedCharacterCount; }
    double lineHeight() const { return mLineHeight; }
    // Distance from the line's top to its baseline.
    double ascent() const { return mAscent; }

    BezierPath outlineOfGlyph(int index) const;
    // Fills the glyph in its own font and text colour with its baseline origin at origin (model space).
    void drawGlyph(int index, GraphicsContext &context, QPointF origin) const;
    // The same for a glyph placed by a transform from its baseline space; a glyph without contours (a
    // colour bitmap of an emoji font) is drawn as the font's own picture.
    static void drawGlyph(const LaidOutGlyph &glyph, GraphicsContext &context, const QTransform &placement);

private:
    static TextLineLayout layoutFirstLineOfWholeText(const AttributedString &text, double width,
                                                     double lineFragmentPadding);
    void collectGlyphs(const AttributedString &text, const QTextLine &line);

    QList<LaidOutGlyph> mGlyphs;
    qsizetype mProcessedCharacterCount = 0;
    double mLineHeight = 0.0;
    double mAscent = 0.0;
};

} // namespace platform
