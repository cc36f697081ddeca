/*
 * Lays text out along straight or arched base paths inside a box and paints it with its
 * decorations, selection and caret. Both render functions go through renderAligned(), which
 * restores the last whole layout when its key still matches and otherwise lays the string out
 * through prepareTextWithString(); draw() then paints from the stored lists, so rendering has to
 * come first. Below the whole layout there is a second level of reuse: each line of text keeps its
 * wraps, which can be moved instead of shaped again and which also serve an edited version of that
 * line. mBasePaths and mTextPaths get one entry per visual line, and the line numbers in the glyph
 * records index both. Y grows upward: each following line lies at a smaller y.
 */
#include "Engine/DrawableObjects/RKTextRenderer.h"

#include "Engine/DrawableObjects/RKTextAttributes.h"
#include "Engine/Tools/Geometry.h"
#include "Engine/Tools/GeometryFunctions.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/Shadow.h"
#include "Platform/Text/TextLineLayout.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QtMath>

#include <algorithm>
#include <cmath>

using platform::BezierPath;

namespace {

BezierPath movedBy(const BezierPath &path, double dy)
{
    return path.transformed(QTransform::fromTranslate(0.0, dy));
}

// QRectF calls the smaller y its top, which is the lower edge here, so growing down lowers y and
// adds to the height: y 100 and height 20 grown by 15 give y 85 and height 35.
QRectF grownDown(const QRectF &rect, double by)
{
    return rect.adjusted(0.0, -by, 0.0, 0.0);
}

// Bounds of what a glyph path draws: its outlines, without the lone moves that mark where a line or a
// glyph drawn elsewhere begins.
QRectF inkBounds(const BezierPath &path)
{
    BezierPath ink;
    QPointF pendingMove;
    bool pending = false;
    QPointF points[3];
    for (int i = 0; i < path.elementCount(); ++i) {
        const platform::PathElementType type = path.elementAtIndex(i, points);
        // A move is held back until a line or curve follows it. A lone one, such as the caret
        // place of an empty right-aligned line, would otherwise stretch the bounds to a spot where
        // nothing is drawn.
        if (type == platform::PathElementType::MoveTo) {
            pendingMove = points[0];
            pending = true;
            continue;
        }
        if (type == platform::PathElementType::ClosePath) {
            // A close that directly follows a held-back move has no outline to close.
            if (!pending)
                ink.closePath();
            continue;
        }
        if (pending) {
            ink.moveToPoint(pendingMove);
            pending = false;
        }
        if (type == platform::PathElementType::LineTo)
            ink.lineToPoint(points[0]);
        else
            ink.curveToPoint(points[2], points[0], points[1]);
    }
    return ink.isEmpty() ? QRectF() : ink.bounds();
}

// The first length of a base path, then with its first left cut off; lengths as horizontal distances.
BezierPath segmentOfBasePath(const BezierPath &base, double left, double length)
{
    // The length counts from the start of the base path, not from left, so the piece that remains
    // is length - left long: left 10 and length 60 leave 50. Cutting the end first lets both
    // numbers refer to the same start. A left of zero or less cuts nothing.
    BezierPath segment = Geometry::bezierPathByTrimmingToLength(base, length);
    if (left > 0)
        segment = Geometry::bezierPathByTrimmingFromLength(segment, left);
    return segment;
}

} // namespace

QFont RKTextRenderer::modelFont() const
{
    QFont font = mTextAttributes ? mTextAttributes->fontForDrawing(true)
                                 : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Model space measures in points: a font of size s must be s units tall whatever the screen's
    // resolution, and Qt turns point sizes into pixels at that resolution.
    const QScreen *screen = QGuiApplication::primaryScreen();
    // At 96 dots per inch a size of 12 is set as 9 points, which Qt turns back into 12 pixels.
    // Without a screen the 72 leaves the size unchanged. Without text attributes fontSize() is 0,
    // and the system font keeps its own size.
    const double dpi = screen ? screen->logicalDotsPerInchY() : 72.0;
    if (fontSize() > 0 && dpi > 0)
        font.setPointSizeF(fontSize() * 72.0 / dpi);
    // The outlines are drawn at every zoom and box scale, so fitting them to one pixel size only
    // distorts them (and hinting is where outline loading spends its time).
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double RKTextRenderer::fontSize() const
{
    return mTextAttributes ? mTextAttributes->fontSize() : 0.0;
}

bool RKTextRenderer::isCurved() const
{
    return mTextAttributes && mTextAttributes->textType() == kCurvedTextType;
}

// Empties only the current layout. The kept layout and the kept lines stay, so a later pass can
// still reuse them, and mTextBounds holds its last value until a layout sets it again.
void RKTextRenderer::resetLayout()
{
    mBasePaths.clear();
    mTextPaths.clear();
    mGlyphDetails.clear();
    mSubstitutedGlyphs.clear();
    mCharIndexBase = 0;
    mCurrentLineNumber = 0;
}

// A setting that alters where glyphs go has to be entered here, or a change to it would go on
// showing the old layout. The resolution counts because modelFont() scales by it, and editing
// because glyph records are made only then.
RKTextRenderer::LayoutKey RKTextRenderer::layoutKey(bool verticallyCentred) const
{
    LayoutKey key;
    key.string = mString;
    if (mTextAttributes) {
        key.fontName = mTextAttributes->fontName();
        key.fontSize = mTextAttributes->fontSize();
        key.fontTrait = mTextAttributes->fontWeight();
        key.alignment = mTextAttributes->alignment();
        key.textType = mTextAttributes->textType();
        key.xRadius = mTextAttributes->textXRadius();
        key.yRadius = mTextAttributes->textYRadius();
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    key.dotsPerInch = screen ? screen->logicalDotsPerInchY() : 72.0;
    key.maxBounds = mMaxBounds;
    key.editing = mEditing;
    key.verticallyCentred = verticallyCentred;
    return key;
}

bool RKTextRenderer::reuseLayout(const LayoutKey &key)
{
    // A miss has to leave the lists empty, because the layout functions append to them.
    if (!mKeptLayout || mKeptLayout->first != key) {
        resetLayout();
        return false;
    }
    const Layout &kept = mKeptLayout->second;
    mBasePaths = kept.basePaths;
    mTextPaths = kept.textPaths;
    mGlyphDetails = kept.glyphDetails;
    mSubstitutedGlyphs = kept.substitutedGlyphs;
    mTextBounds = kept.textBounds;
    mCharIndexBase = kept.charIndexBase;
    mCurrentLineNumber = kept.currentLineNumber;
    // The draw rectangle is not stored with the layout: it equals the box, which the matching key
    // has just confirmed.
    mDrawRect = mMaxBounds;
    return true;
}

// Runs after the layout function has finished, including the shift of vertical centring, so a
// restored layout needs no further move.
void RKTextRenderer::keepLayout(const LayoutKey &key)
{
    mKeptLayout.emplace(key, Layout{mBasePaths, mTextPaths, mGlyphDetails, mSubstitutedGlyphs, mTextBounds,
                                    mCharIndexBase, mCurrentLineNumber});
}

// The baseline of the first line, still at the lower edge of the box; the layout functions raise
// it to its height.
BezierPath RKTextRenderer::firstBasePath() const
{
    const double x = mMaxBounds.x();
    const double y = mMaxBounds.y();
    const double w = mMaxBounds.width();
    BezierPath path;
    if (!isCurved()) {
        path.moveToPoint({x, y});
        path.lineToPoint({x + std::abs(w), y});
        return path;
    }
    const double rx = mTextAttributes->textXRadius();
    const double ry = mTextAttributes->textYRadius();
    // An x radius below 100 pulls both ends of the arc inward, and a larger font or y radius pulls
    // them in further. With width 200, x radius 60, y radius 50 and size 20, a is -10 and e is 5:
    // the arc runs from x + 15 to x + 185, with its control points at x + 55 and x + 145, both 50
    // above the ends.
    const double a = -(100.0 - rx) / 4.0;
    const double e = fontSize() * ry / 200.0;
    path.moveToPoint({x - a + e, y});
    path.curveToPoint({x + w + a - e, y}, {x - a + (w + 2 * a) / 4.0, y + ry},
                      {x - a + 3 * (w + 2 * a) / 4.0, y + ry});
    return path;
}

void RKTextRenderer::render()
{
    renderAligned(false);
}

void RKTextRenderer::renderVerticalCenterText()
{
    renderAligned(true);
}

void RKTextRenderer::renderAligned(bool verticallyCentred)
{
    // A box without area shows nothing. The kept layout is left alone and serves again if the box
    // returns to its former size.
    if (mMaxBounds.width() <= 0 || mMaxBounds.height() <= 0) {
        resetLayout();
        return;
    }
    if (mEditing) {
        // The caret stands on the baseline with a quarter of its height below it: size 16 gives a
        // height of 20, from -5 to 15. It is rebuilt only when the font size has changed its
        // height.
        const double c = 1.25 * fontSize();
        if (!mCurrentCursor || mCurrentCursor->bounds().height() != c) {
            BezierPath cursor;
            cursor.moveToPoint({0.0, -0.25 * c});
            cursor.lineToPoint({0.0, 0.75 * c});
            mCurrentCursor = cursor;
        }
    }
    const LayoutKey key = layoutKey(verticallyCentred);
    if (!reuseLayout(key)) {
        if (verticallyCentred)
            layOutVerticallyCentred();
        else
            layOutTopAligned();
        keepLayout(key);
    }
    // Only a missing caret place is filled in, with the last record, which puts the caret at the
    // end of the text. A place that is already set stays untouched.
    if (!mCursorGlyphInfo && !mGlyphDetails.isEmpty())
        mCursorGlyphInfo = mGlyphDetails.last();
}

void RKTextRenderer::layOutTopAligned()
{
    const double s = fontSize();
    mDrawRect = mMaxBounds;
    BezierPath base = firstBasePath();
    const double h = double(std::abs(float(mMaxBounds.height())));
    // Puts the first baseline one font size below the top of the box: height 100 and size 20 give
    // 80. An arc goes lower by its own height as well, so that its crown does not rise out of the
    // box.
    const double d = isCurved() ? h - (s + base.bounds().height()) : h - s;
    base = movedBy(base, d);
    // The bounds start out as those of the base path and only grow from there, so even an empty
    // text covers the width of its line.
    mTextBounds = base.bounds();
    mAutoDrawSpecialCharacters = true;
    prepareTextWithString(mString, base);
}

// Lays the text out from the top first, because the number of wrapped lines is known only
// afterwards, and then shifts the result as a whole.
void RKTextRenderer::layOutVerticallyCentred()
{
    const double s = fontSize();
    const double lineHeight = 1.25 * s;
    mDrawRect = mMaxBounds;
    BezierPath base = firstBasePath();
    const double h = double(std::abs(float(mMaxBounds.height())));
    const double firstMove = isCurved() ? h - (s + base.bounds().height()) : h - s;
    base = movedBy(base, firstMove);
    mTextBounds = base.bounds();
    mAutoDrawSpecialCharacters = true;
    prepareTextWithString(mString, base);
    // The line number starts at 0 and goes up by one per wrap and per line break, so it is one
    // less than the count.
    const double lines = double(mCurrentLineNumber + 1);

    // The line count places the block; every line then lies the same distance higher or lower. Laying
    // the text out once more on the moved base path gives the same layout moved, so move this one.
    base = firstBasePath();
    const double u = isCurved() ? s + base.bounds().height() : s;
    const double blockHeight = lines * lineHeight;
    const double height = mMaxBounds.height();
    // Height 200, size 20 and three lines give a block of 75 and a move of 137.5 - 20 = 117.5: the
    // block spans 62.5 to 137.5, centred on 100. A block taller than the box starts at the top
    // instead and runs out at the bottom, so its first line stays in view.
    const double move = height < blockHeight ? height - u : (height + blockHeight) / 2.0 - u;
    const double dy = move - firstMove;
    if (dy == 0.0)
        return;
    const QTransform shift = QTransform::fromTranslate(0.0, dy);
    for (BezierPath &path : mBasePaths)
        path = path.transformed(shift);
    for (BezierPath &path : mTextPaths)
        path = path.transformed(shift);
    // These records are the copies made by preprocessedGlyphDetails(), so changing them in place
    // leaves the kept lines where they were.
    for (const std::shared_ptr<RKGlyphInfo> &record : mGlyphDetails)
        record->setGlyphRect(record->glyphRect().translated(0.0, dy));
    // Qt applies the left factor first: the glyph is placed, then shifted. The reverse order would
    // scale or turn the shift along with the glyph.
    for (Geometry::PlacedGlyph &placed : mSubstitutedGlyphs)
        placed.transform = placed.transform * shift;
    mTextBounds.translate(0.0, dy);
}

// Settles the automatic alignment once, centred on an arc and left on a straight line, so that the
// paragraph style, the key of the kept lines and the choice of placeholder all work with the same
// value.
RKTextRenderer::LineStyle RKTextRenderer::lineStyle() const
{
    LineStyle style;
    style.alignment = mTextAttributes ? mTextAttributes->alignment() : 0;
    if (style.alignment == kTextAlignmentAutomatic)
        style.alignment =
            isCurved() ? uint64_t(platform::TextAlignment::Center) : uint64_t(platform::TextAlignment::Left);
    style.font = modelFont();
    style.color = mTextAttributes ? mTextAttributes->textColor().value_or(platform::Color::blackColor())
                                  : platform::Color::blackColor();
    style.lineHeight = platform::TextLineLayout::defaultLineHeightForFont(style.font);
    return style;
}

RKTextRenderer::PlacedLine RKTextRenderer::movedTo(PlacedLine line, QPointF start)
{
    // Lines of a text differ only in their height on the box: a line laid out before is moved, not laid
    // out again, so typing lays out only the lines it changes.
    const double dx = start.x() - line.baseStart.x();
    const double dy = start.y() - line.baseStart.y();
    if (dx == 0.0 && dy == 0.0)
        return line;
    const QTransform shift = QTransform::fromTranslate(dx, dy);
    line.glyphs = line.glyphs.transformed(shift);
    line.glyphBounds = shift.mapRect(line.glyphBounds);
    line.substitutedBounds =
        line.substitutedBounds.isNull() ? line.substitutedBounds : shift.mapRect(line.substitutedBounds);
    QList<std::shared_ptr<RKGlyphInfo>> records;
    records.reserve(line.records.size());
    for (const std::shared_ptr<RKGlyphInfo> &record : std::as_const(line.records)) {
        // The kept line shares its records by pointer. Moving them without a copy would shift the
        // kept rectangles while the kept baseStart stayed behind, and the next move would start
        // from the wrong place.
        auto moved = RKGlyphInfo::glyphInfoFromGlyphInfo(record);
        moved->setGlyphRect(moved->glyphRect().translated(dx, dy));
        records.append(moved);
    }
    line.records = records;
    for (Geometry::PlacedGlyph &placed : line.substituted)
        placed.transform = placed.transform * shift;
    line.baseStart = start;
    return line;
}

RKTextRenderer::WrapSource RKTextRenderer::wrapSourceFor(const QString &text, qsizetype index,
                                                         qsizetype count) const
{
    // An edit changes one line in place, or adds or takes out line breaks before or after it: the line at
    // the same place counted from the start, or from the end, is what the edited line was.
    WrapSource source;
    const qsizetype before = mPlacedParagraphOrder.size();
    qsizetype best = 0;
    for (const qsizetype candidate : {index, index + before - count}) {
        if (candidate < 0 || candidate >= before)
            continue;
        const QString &old = mPlacedParagraphOrder[candidate];
        const auto found = mPlacedParagraphs.constFind(old);
        // The old order names lines by their text; one whose wraps are no longer kept, or not laid
        // out yet, has nothing to offer.
        if (found == mPlacedParagraphs.cend() || found->lines.isEmpty())
            continue;
        const qsizetype shortest = std::min(old.size(), text.size());
        qsizetype prefix = 0;
        while (prefix < shortest && old[prefix] == text[prefix])
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < shortest && old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix])
            ++suffix;
        // The candidate sharing the most characters wins, and a tie keeps the first. In repetitive
        // text prefix and suffix may overlap, so the sum only ranks candidates and is not a count
        // of distinct characters. Without a shared character there is no source.
        if (prefix + suffix <= best)
            continue;
        best = prefix + suffix;
        // For old "hello world" and new "hello brave world" the common prefix is 6 long, the
        // common suffix " world" starts at 11, and the shift is 17 - 11 = 6. The pointer leads
        // into mPlacedParagraphs, so the source must be used up before the next line is inserted
        // there.
        source.before = &*found;
        source.commonPrefix = prefix;
        source.commonSuffixStart = text.size() - suffix;
        source.shift = text.size() - old.size();
    }
    if (source.before)
        for (qsizetype i = 0; i < source.before->lines.size(); ++i)
            source.beforeWrapAt.insert(source.before->lines[i].start, i);
    return source;
}

std::optional<RKTextRenderer::PlacedLine> RKTextRenderer::keptWrap(const WrapSource &source, qsizetype start)
{
    if (!source.before)
        return std::nullopt;
    // Before the edit: a wrap whose break looked no further than the unchanged start.
    const auto same = source.beforeWrapAt.constFind(start);
    if (same != source.beforeWrapAt.cend()) {
        const PlacedLine &line = source.before->lines[*same];
        // Strictly less, because the character at lookedUpTo itself took part in the break. A wrap
        // that looked as far as the end of the old line thus never passes here, as text added
        // behind it could still fit on it.
        if (line.lookedUpTo < source.commonPrefix)
            return line;
    }
    // After the edit: a wrap is laid out from the rest of its line, and from here on the rest is what it
    // was, only further along.
    if (start < source.commonSuffixStart)
        return std::nullopt;
    // With a shift of 6, a wrap now starting at character 12 is the one that started at 6. The
    // start and look-ahead are carried over to the new text; the glyphs keep their old place until
    // movedTo() puts them on the new base path.
    const auto shifted = source.beforeWrapAt.constFind(start - source.shift);
    if (shifted == source.beforeWrapAt.cend())
        return std::nullopt;
    PlacedLine line = source.before->lines[*shifted];
    line.start = start;
    line.lookedUpTo += source.shift;
    return line;
}

namespace {

// The last character a line break at `end` can depend on: it ends the word after the break, and a word
// may hold on to the one after it (closing punctuation after a blank).
qsizetype lookAheadOfBreak(const QString &text, qsizetype end)
{
    // In "one two three four" a break at 4 looks past "two" and the blank to the end of "three"
    // and returns 13, the index of the blank after it. At the end of the text the result is the
    // text's length.
    qsizetype at = end;
    for (int word = 0; word < 2; ++word) {
        while (at < text.size() && !text[at].isSpace())
            ++at;
        if (word == 0)
            while (at < text.size() && text[at].isSpace())
                ++at;
    }
    return at;
}

} // namespace

RKTextRenderer::PlacedLine RKTextRenderer::newWrap(const QString &text, qsizetype start, WrapSource &source,
                                                   const BezierPath &base, const LineStyle &style,
                                                   const QVariantMap &attributes, double width)
{
    // The lines of a text are about equally long: shaping a little more than the last one took is
    // enough for the next, most of the time.
    const qsizetype window =
        source.lastProcessed > 0 ? source.lastProcessed * 3 / 2 + 16 : platform::TextLineLayout::kFirstWindow;
    // Only the rest of the line from start on is shaped, so the processed count and the character
    // indexes in the records are relative to this wrap. That is what lets a wrap be reused further
    // along in the text.
    const platform::TextLineLayout laidOut = platform::TextLineLayout::layoutFirstLine(
        platform::AttributedString(text.mid(start), attributes), width,
        platform::TextLineLayout::kDefaultLineFragmentPadding, window);
    // Sizes the window of the next new wrap: 40 characters taken here give 40 * 3 / 2 + 16 = 76.
    source.lastProcessed = laidOut.processedCharacterCount();

    PlacedLine line;
    // Glyphs in a substituted font are kept with the layout and drawn with the rest of it.
    const std::optional<QVariantMap> info =
        Geometry::bezierAutoText(base, laidOut, style.font, 1.0, false, nullptr, &line.substituted);
    // Only a line that could be placed is marked as laid out; layOutLine() makes glyph records for
    // no other.
    if (info) {
        line.glyphs = info->value(RKBezierPathWithTextKey).value<BezierPath>();
        line.records = info->value(RKGlyphDetailsKey).value<QList<std::shared_ptr<RKGlyphInfo>>>();
        line.processed = info->value(RKProcessedCharCountKey).toLongLong();
        line.substitutedBounds = info->value(RKSubstitutedTextBoundsKey).toRectF();
        line.laidOut = true;
    }
    line.glyphBounds = line.glyphs.bounds();
    line.start = start;
    // Remembered for keptWrap(), which may reuse this wrap only while the text up to this
    // character is unchanged.
    line.lookedUpTo = lookAheadOfBreak(text, start + line.processed);
    return line;
}

// Tries the cheapest source first: a wrap already kept under this exact text, then one taken over
// from the line before its edit, then a new layout. A text that occurs twice is thereby laid out
// once.
RKTextRenderer::PlacedLine RKTextRenderer::placedLine(const QString &text, qsizetype start, qsizetype wrap,
                                                      PlacedParagraph &paragraph, WrapSource &source,
                                                      const BezierPath &base, const LineStyle &style,
                                                      const QVariantMap &attributes, double width)
{
    QPointF baseStart;
    if (!base.isEmpty()) {
        QPointF points[3];
        // The first element of a base path is its move, so its point is the start of the line.
        base.elementAtIndex(0, points);
        baseStart = points[0];
    }
    // The kept entry itself is not updated: each move is reckoned from its own stored start, so
    // rounding does not add up over many moves.
    if (wrap < paragraph.lines.size())
        return movedTo(paragraph.lines[wrap], baseStart);
    PlacedLine line;
    if (std::optional<PlacedLine> kept = keptWrap(source, start)) {
        line = movedTo(std::move(*kept), baseStart);
    } else {
        line = newWrap(text, start, source, base, style, attributes, width);
        line.baseStart = baseStart;
    }
    // The position in this list is the wrap's number, so a line's wraps have to be requested in
    // order, starting from 0.
    paragraph.lines.append(line);
    return line;
}

RKTextRenderer::LineOutcome RKTextRenderer::layOutLine(const QString &text, qsizetype start, qsizetype wrap,
                                                       PlacedParagraph &paragraph, WrapSource &source,
                                                       LinePlaceholder placeholder, const BezierPath &base,
                                                       const LineStyle &style, const QVariantMap &attributes,
                                                       double width)
{
    // A base path and a text path are appended on each call, even for an empty line. Skipping one
    // would pair the following lines with the wrong base path and break the look-up by line
    // number.
    mBasePaths.append(base);
    const PlacedLine line = placedLine(text, start, wrap, paragraph, source, base, style, attributes, width);
    if (mAutoDrawSpecialCharacters)
        mSubstitutedGlyphs.append(line.substituted);
    if (placeholder == LinePlaceholder::RightAligned) {
        // The bar was laid out only to find out where right-aligned text would stand. Just a move
        // to that point is stored, so the bar is never drawn.
        BezierPath caretPlace;
        const QRectF ink = inkBounds(line.glyphs);
        caretPlace.moveToPoint(ink.isNull() ? line.glyphBounds.topLeft() : ink.topLeft());
        mTextPaths.append(caretPlace);
    } else {
        mTextPaths.append(line.glyphs);
    }
    mTextBounds = UnionOfTwoRects(mTextBounds, UnionOfTwoRects(line.glyphBounds, line.substitutedBounds));
    const bool emptyLine = placeholder != LinePlaceholder::None;
    if (mEditing && line.laidOut)
        mGlyphDetails.append(preprocessedGlyphDetails(line.records, line.glyphs, emptyLine));

    LineOutcome outcome;
    outcome.boundsAfterLine = mTextBounds;
    outcome.processed = line.processed;
    // A line that takes no character (a base path shorter than any glyph) is not wrapped: the rest
    // could never be placed.
    outcome.wraps = outcome.processed > 0 && start + outcome.processed < text.size() && !emptyLine;
    // False only for a line that has characters but could place none of them;
    // prepareTextWithString() then ends the whole layout there.
    outcome.takesLineBreak = outcome.processed > 0 || emptyLine;
    return outcome;
}

// Splits the string at line feeds, wraps each line down the box and returns the base path of the
// last visual line. It appends to the current lists and counters, which therefore have to be reset
// beforehand.
BezierPath RKTextRenderer::prepareTextWithString(const QString &string, const BezierPath &path)
{
    // Lines and wraps are laid out one after the other in a loop: a text may hold many thousands of
    // lines, far more than the stack holds frames.
    const LineStyle style = lineStyle();
    platform::ParagraphStyle paragraph;
    paragraph.alignment = platform::TextAlignment(qint64(style.alignment));
    const QVariantMap attributes{{platform::kFontAttributeName, QVariant::fromValue(style.font)},
                                 {platform::kParagraphStyleAttributeName, QVariant::fromValue(paragraph)},
                                 {platform::kForegroundColorAttributeName, QVariant::fromValue(style.color)}};
    const double width = Geometry::length(path);
    // Kept lines hold for the style and the base path's shape; those not used by the last layout go.
    const QString placedLinesKey =
        QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
            .arg(style.font.key())
            .arg(style.alignment)
            .arg(width, 0, 'g', 17)
            .arg(mMaxBounds.width(), 0, 'g', 17)
            .arg(mEditing)
            .arg(isCurved())
            .arg(mTextAttributes ? mTextAttributes->textXRadius() : 0.0, 0, 'g', 17)
            .arg(mTextAttributes ? mTextAttributes->textYRadius() : 0.0, 0, 'g', 17);
    // The key holds neither the position nor the height of the box, because movedTo() adapts kept
    // lines to those. A change in anything it does hold makes the kept glyphs unusable.
    if (placedLinesKey != mPlacedLinesKey) {
        mPlacedParagraphs.clear();
        mPlacedParagraphOrder.clear();
        mPlacedLinesKey = placedLinesKey;
    }
    // Lines used by the last layout carry the current generation and survive this pass, even if
    // their text has since changed, because wrapSourceFor() needs them as the lines before the
    // edit. If this layout does not use them either, the next one drops them.
    for (auto kept = mPlacedParagraphs.begin(); kept != mPlacedParagraphs.end();)
        kept = kept->generation < mLayoutGeneration ? mPlacedParagraphs.erase(kept) : std::next(kept);
    ++mLayoutGeneration;

    const qsizetype lineCount = string.count(QLatin1Char('\n')) + 1;
    QList<QString> order;
    order.reserve(lineCount);
    BezierPath lineBase = path;
    qsizetype lineStart = 0;
    for (;;) {
        const qsizetype lineFeed = string.indexOf(QLatin1Char('\n'), lineStart);
        // A string ending in a line feed yields one more, empty line, so the caret has a place
        // below the last text.
        const QString line = string.mid(lineStart, lineFeed < 0 ? -1 : lineFeed - lineStart);
        // An empty line lays out a blank, or a bar while editing right-aligned text, whose place the caret
        // takes.
        LinePlaceholder placeholder = LinePlaceholder::None;
        if (line.isEmpty())
            placeholder = mEditing && style.alignment == uint64_t(platform::TextAlignment::Right)
                              ? LinePlaceholder::RightAligned
                              : LinePlaceholder::Blank;
        const QString laidOut = placeholder == LinePlaceholder::None           ? line
                                : placeholder == LinePlaceholder::RightAligned ? QStringLiteral("|")
                                                                               : QStringLiteral(" ");
        // One look-up a line: the line's wraps are kept together under its text.
        PlacedParagraph &paragraph = mPlacedParagraphs[laidOut];
        paragraph.generation = mLayoutGeneration;
        WrapSource source;
        // Comparing with the old lines is needed only for a text that is not kept yet; a kept one
        // already has its wraps.
        if (paragraph.lines.isEmpty())
            source = wrapSourceFor(laidOut, order.size(), lineCount);
        order.append(laidOut);
        const LineOutcome first =
            layOutLine(laidOut, 0, 0, paragraph, source, placeholder, lineBase, style, attributes, width);
        BezierPath last = lineBase;
        qsizetype consumed = first.processed;
        qsizetype wrap = 0;
        LineOutcome outcome = first;
        // The wrapped remainder of the line goes on lower base paths until all of it is placed.
        while (outcome.wraps) {
            // The number has to go up before the wrap is laid out, since the glyph records take it
            // over.
            ++mCurrentLineNumber;
            last = movedBy(last, -style.lineHeight);
            mTextBounds = UnionOfTwoRects(mTextBounds, grownDown(outcome.boundsAfterLine, style.lineHeight));
            outcome = layOutLine(laidOut, consumed, ++wrap, paragraph, source, LinePlaceholder::None, last,
                                 style, attributes, width);
            // A wrap that takes no character ends the loop, so the counting cannot go on for ever.
            // The rest of that line is left out, and the layout continues after the next line
            // feed.
            consumed += outcome.processed;
        }
        if (lineFeed < 0 || !first.takesLineBreak) {
            // The new order is stored only now, because wrapSourceFor() has been comparing with
            // the one of the last layout during the loop.
            mPlacedParagraphOrder = std::move(order);
            return last;
        }
        ++mCurrentLineNumber;
        ++mCharIndexBase;
        lineBase = movedBy(last, -style.lineHeight);
        mTextBounds = UnionOfTwoRects(
            mTextBounds, grownDown(first.boundsAfterLine, style.lineHeight * (first.wraps ? 2 : 1)));
        lineStart = lineFeed + 1;
    }
}

// Turns the wrap's own records into ones for the whole text, numbered by character and visual
// line, and adds an end record that gives the caret a place behind the last character.
QList<std::shared_ptr<RKGlyphInfo>>
RKTextRenderer::preprocessedGlyphDetails(const QList<std::shared_ptr<RKGlyphInfo>> &records,
                                         const BezierPath &glyphs, bool emptyString)
{
    QList<std::shared_ptr<RKGlyphInfo>> details;
    details.reserve(records.size() + 1);
    for (const std::shared_ptr<RKGlyphInfo> &source : records) {
        // Works on a copy, as the kept line goes on using the original with its index relative to
        // the wrap.
        auto record = RKGlyphInfo::glyphInfoFromGlyphInfo(source);
        if (record->glyph() == 0 && !details.isEmpty()) {
            // A character without a glyph of its own shares the right half of its predecessor's.
            const std::shared_ptr<RKGlyphInfo> &previous = details.last();
            QRectF rect = previous->glyphRect();
            // With a predecessor at x 10 and width 12, the predecessor keeps 10 to 16 and this
            // character gets 16 to 22. A further one without a glyph halves that again, giving
            // widths of 6, 3 and 3.
            const double half = rect.width() / 2.0;
            rect.setWidth(half);
            previous->setGlyphRect(rect);
            record->setGlyphRect(
                QRectF(rect.x() + half, (rect.y() + record->glyphRect().y()) / 2.0, half, rect.height()));
        }
        record->setCharIndex(record->charIndex() + mCharIndexBase);
        record->setLineNumber(mCurrentLineNumber);
        details.append(record);
    }
    // An empty line gets no end record: its placeholder already marks the caret's place and must
    // not advance the character index.
    if (!emptyString) {
        auto closing = RKGlyphInfo::glyphInfo();
        closing->setAngle(details.isEmpty() ? 0.0 : details.last()->angle());
        closing->setGlyphRect(QRectF(Geometry::lastPoint(glyphs), QSizeF(0, 0)));
        closing->setCharIndex(details.isEmpty() ? mCharIndexBase : details.last()->charIndex() + 1);
        closing->setLineNumber(mCurrentLineNumber);
        // The next wrap starts at this same index, so the end of a wrapped line and the start of
        // its continuation are one place in the text.
        mCharIndexBase = closing->charIndex();
        details.append(closing);
    }
    return details;
}

void RKTextRenderer::draw()
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context)
        return;
    const double s = fontSize();
    context->saveGraphicsState();
    const std::optional<platform::Color> textColor =
        mTextAttributes ? mTextAttributes->textColor() : std::nullopt;
    const platform::Color color = textColor.value_or(platform::Color::blackColor());
    if (mEditing) {
        // Painted first so that the selection lies behind the glyphs.
        drawHighlights();
    } else if (mAngle != 0.0) {
        // Rotation is about the middle of the text, not of the box, and is set before the clip, so
        // the clip rectangle turns with the text. Text being edited is drawn unturned.
        const QPointF centre = mTextBounds.center();
        context->translate(centre.x(), centre.y());
        context->rotate(mAngle);
        context->translate(-centre.x(), -centre.y());
    }
    // Without attributes the style is 0, so the branches below that read mTextAttributes are not
    // entered.
    const int64_t style = mTextAttributes ? mTextAttributes->textStyle() : 0;
    std::optional<platform::Shadow> shadow;
    if (style & kTextStyleShadow) {
        const QVariantMap entries = mTextAttributes->shadowProperties();
        const QVariant shadowColor = entries.value(kTextShadowColorKey);
        const platform::Color base = shadowColor.metaType() == QMetaType::fromType<platform::Color>()
                                         ? shadowColor.value<platform::Color>()
                                         : platform::Color::blackColor();
        shadow =
            platform::Shadow(QSizeF(entries.value(kTextShadowHorizontalOffsetKey).toFloat(),
                                    entries.value(kTextShadowVerticalOffsetKey).toFloat()),
                             entries.value(kTextShadowBlurkey).toFloat(),
                             base.colorWithAlphaComponent(entries.value(kTextShadowOpacityKey).toFloat()));
    }
    context->clipToRect(mDrawRect);
    // Lines outside the clip draw nothing, and a long text has most of its lines there. Outlines,
    // decorations and the shadow reach beyond a line's paths.
    double reach = std::max(1.0, s);
    if (shadow)
        reach += std::abs(shadow->shadowOffset().width()) + std::abs(shadow->shadowOffset().height()) +
                 3 * shadow->shadowBlurRadius();
    // Size 20 with a shadow offset of 3 and 4 and a blur of 5 widens the area by 20 + 7 + 15 = 42
    // on each side. Too small a margin would make a shadow or stroke vanish while part of it
    // should still show.
    const QRectF visible = context->clipBoundingBox().adjusted(-reach, -reach, reach, reach);
    const qsizetype lines = std::min(mTextPaths.size(), mBasePaths.size());
    for (qsizetype i = 0; i < lines; ++i) {
        const BezierPath &base = mBasePaths[i];
        // The base path counts too, because underline and strike-through are stroked along it
        // rather than along the glyphs.
        if (!visible.intersects(mTextPaths[i].controlPointBounds().united(base.controlPointBounds())))
            continue;
        BezierPath glyphs = mTextPaths[i];
        context->saveGraphicsState();
        // Set inside its own saved state, so the fill casts the shadow while the outline and the
        // decorations drawn afterwards do not.
        if (shadow)
            context->setShadow(*shadow);
        context->setFillColor(color);
        context->fillPath(glyphs);
        context->restoreGraphicsState();

        if (style & (kTextStyleOutline | kTextStyleOutlineAlternate)) {
            context->setStrokeColor(mTextAttributes->mStrokeColor().value_or(color));
            // The outline grows with the font above size 18 and stays at 0.6 below it: size 60
            // gives 2.
            glyphs.setLineWidth(std::max(0.6f, float(s) / 30.0f));
            context->strokePath(glyphs);
        }
        if (style & (kTextStyleUnderline | kTextStyleStrikeThrough)) {
            context->saveGraphicsState();
            const QRectF ink = inkBounds(glyphs);
            const double left = ink.left() - base.bounds().left();
            // The segment is measured from the start of the base path, so the gap before the ink
            // is added to the length and then cut off again. The decoration thus covers the ink
            // and not the whole line.
            const double length = left > 0 ? ink.width() + left : ink.width();
            BezierPath segment = segmentOfBasePath(base, left, length);
            segment.setLineWidth(std::max(1.0f, 0.05f * float(s)));
            if (style & kTextStyleUnderline) {
                context->setStrokeColor(mTextAttributes->mUnderLineColor().value_or(color));
                context->strokePath(segment);
            }
            if (style & kTextStyleStrikeThrough) {
                // Raises the line above the baseline for the strike-through. The underline has to
                // be stroked before this, as the move lasts until the state is restored.
                context->translate(0.0, 0.3f * float(s));
                context->setStrokeColor(mTextAttributes->mStrikeColor().value_or(color));
                context->strokePath(segment);
            }
            context->restoreGraphicsState();
        }
    }
    for (Geometry::PlacedGlyph placed : mSubstitutedGlyphs) {
        // The text colour is not part of the layout's key: take today's.
        placed.glyph.foregroundColor = color;
        platform::TextLineLayout::drawGlyph(placed.glyph, *context, placed.transform);
    }
    if (mDrawCursor && mCursorGlyphInfo && mCurrentCursor) {
        BezierPath caret = *mCurrentCursor;
        caret.setLineWidth(1.0);
        // The caret path is built around the origin, so it is moved to the record and then turned
        // by the record's angle, which is in radians while the context takes degrees. On an arc it
        // leans with the text.
        context->translate(mCursorGlyphInfo->glyphRect().x(), mCursorGlyphInfo->glyphRect().y());
        context->rotate(qRadiansToDegrees(mCursorGlyphInfo->angle()));
        context->setStrokeColor(platform::Color::blackColor());
        context->strokePath(caret);
    }
    context->restoreGraphicsState();
}

// Strokes a thick band along the base path of each selected line, so a selection follows an arc as
// well. The two records mark the start and the end of the selection.
void RKTextRenderer::drawHighlights()
{
    if (!mEditing || !mKeySelectionGlyphInfos || mKeySelectionGlyphInfos->size() != 2)
        return;
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context)
        return;
    const std::shared_ptr<RKGlyphInfo> start = mKeySelectionGlyphInfos->at(0);
    const std::shared_ptr<RKGlyphInfo> end = mKeySelectionGlyphInfos->at(1);
    if (!start || !end)
        return;
    const double s = fontSize();
    // Turns the record's rectangle about its own origin by the glyph's angle and takes the left
    // edge of what results, which is where the band begins or ends on an arc.
    const auto rotatedLeft = [](const RKGlyphInfo &info) {
        const QRectF rect = info.glyphRect();
        QTransform rotation;
        rotation.translate(rect.x(), rect.y());
        rotation.rotateRadians(info.angle());
        rotation.translate(-rect.x(), -rect.y());
        return rotation.mapRect(rect).left();
    };
    context->saveGraphicsState();
    // A stroke is centred on its path. Raised by 0.3 of the font size and 1.25 thick, the band
    // reaches from 0.325 below the baseline to 0.925 above it.
    context->translate(0.0, 0.3f * float(s));
    context->setStrokeColor(mSelectedTextBackgroundColor.value_or(
        platform::Color::fromQColor(QGuiApplication::palette().color(QPalette::Highlight))));
    for (uint64_t line = start->lineNumber(); line <= end->lineNumber(); ++line) {
        // The records may name a line beyond those laid out; the loop stops there instead of
        // reading past the lists.
        if (line >= uint64_t(mTextPaths.size()) || line >= uint64_t(mBasePaths.size()))
            break;
        const BezierPath &glyphs = mTextPaths[qsizetype(line)];
        const BezierPath &base = mBasePaths[qsizetype(line)];
        const QRectF ink = inkBounds(glyphs);
        double left = ink.left() - base.bounds().left();
        double length = left > 0 ? ink.width() + left : ink.width();
        // The first and last lines replace only their own end of the band, and lines between them
        // are covered over their full ink. If both records lie on one line at distances 20 and 70,
        // the band is 50 long.
        if (line == end->lineNumber())
            length = rotatedLeft(*end) - base.bounds().left();
        if (line == start->lineNumber())
            left = rotatedLeft(*start) - base.bounds().left();
        BezierPath band = segmentOfBasePath(base, left, length);
        band.setLineWidth(1.25 * s);
        context->strokePath(band);
    }
    context->restoreGraphicsState();
}
