/*
 * Checks how the text renderer turns a string, a box and a style into baselines, glyph paths and
 * glyph records, and how it paints them. A test sets style and editing mode, lays text out through
 * the fixture's layOut, and reads the results back; painting tests also make an image the current
 * context, call draw and count coloured pixels. One renderer serves several layouts in a row, and
 * the later tests rely on that to compare what it keeps with a fresh layout. Coordinates have y
 * pointing up, so later lines have smaller y values.
 */
#include "Engine/DrawableObjects/RKTextRenderer.h"

#include "Engine/DrawableObjects/RKTextAttributes.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <QImage>

#include <functional>

namespace {

// The least a style needs as its owner. Change notices are ignored and there is no undo manager,
// so the tests can alter the style freely without any history being kept.
struct Owner : RKTextAttributesDelegate {
    void propertyWillChangeForKey(const QString &) override {}
    void propertyDidChangeForKey(const QString &) override {}
    std::shared_ptr<platform::UndoManager> getActiveUndoManager() override { return nullptr; }
};

const platform::Color kTextRed = platform::Color::colorWithCalibratedRed(1, 0, 0, 1);

class TextRendererTest : public ::testing::Test {
protected:
    TextRendererTest()
    {
        style->setFontName(QStringLiteral("DejaVu Sans"));
        style->setFontSize(20);
        style->setTextColor(kTextRed);
        style->setAlignment(0);
        renderer.setTextAttributes(style);
    }

    // Only lays out; a test that wants pixels calls draw itself. The centred flag picks the other
    // entry point of the renderer, which places the block in the middle of the box instead of at
    // its top.
    void layOut(const QString &text, const QRectF &box, bool centred = false)
    {
        renderer.setBounds(box);
        renderer.setMaxBounds(box);
        renderer.setString(text);
        if (centred)
            renderer.renderVerticalCenterText();
        else
            renderer.render();
    }

    // The order of these members matters: the style is built with a pointer to owner, so owner has
    // to be constructed before it and destroyed after it.
    Owner owner;
    std::shared_ptr<RKTextAttributes> style = std::make_shared<RKTextAttributes>(&owner);
    RKTextRenderer renderer;
};

// Pixels of the picture as model points (y up): those painted at all and those near the text colour.
struct Painted {
    QRectF any;
    int textColoured = 0;
};

// Image rows count downwards and model points upwards, so a row is turned over: in an image 300
// high, row 0 becomes y 299 and row 299 becomes y 0. This lets the result be compared directly
// with a layout box.
Painted paintedPixels(const QImage &image)
{
    Painted result;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0)
                continue;
            const QRectF point(x, image.height() - 1 - y, 1, 1);
            result.any = result.any.isNull() ? point : result.any.united(point);
            // pixelColor gives colours with the alpha divided out, so a half-covered edge pixel of
            // red text still counts as text colour.
            if (pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60)
                ++result.textColoured;
        }
    }
    return result;
}

} // namespace

// Lays out one, two and three lines in the same box. Each added line must add one path and one
// baseline and make the text bounds taller, while the first baseline stays where it is.
TEST_F(TextRendererTest, LinesStackDownwardsFromTheTopOfTheBox)
{
    const QRectF box(10, 10, 300, 200);
    const QStringList texts{QStringLiteral("One"), QStringLiteral("One\nTwo"),
                            QStringLiteral("One\nTwo\nThree")};
    double previousHeight = 0;
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        layOut(texts[n - 1], box);
        EXPECT_EQ(renderer.textPaths().size(), n);
        EXPECT_EQ(renderer.basePaths().size(), n);
        // The first baseline lies one font size below the top.
        EXPECT_DOUBLE_EQ(renderer.basePaths().first().bounds().y(), 10 + 200 - 20);
        EXPECT_GT(renderer.textBounds().height(), previousHeight);
        EXPECT_TRUE(box.contains(renderer.textBounds()));
        previousHeight = renderer.textBounds().height();
    }
    // The baselines of the last round, with three lines; smaller y means further down.
    const QList<platform::BezierPath> bases = renderer.basePaths();
    EXPECT_LT(bases[1].bounds().y(), bases[0].bounds().y());
    EXPECT_LT(bases[2].bounds().y(), bases[1].bounds().y());
}

// The block's top lies half its height above the middle of the box, and the first baseline one
// font size below that top. Three lines of 25 make 75, which gives 100 + 37.5 - 20 = 117.5.
TEST_F(TextRendererTest, VerticalCentringPlacesTheBlockInTheMiddle)
{
    layOut(QStringLiteral("a\nb\nc"), QRectF(0, 0, 300, 200), true);
    EXPECT_DOUBLE_EQ(renderer.basePaths().first().bounds().y(), 200 / 2.0 + 75 / 2.0 - 20);
    // Taller than the box: top-aligned as without centring.
    layOut(QStringLiteral("a\nb\nc"), QRectF(0, 0, 300, 50), true);
    // The block of 75 does not fit into 50. Centring it would push the first line out at the top,
    // so the baseline stays at 50 - 20 = 30.
    EXPECT_DOUBLE_EQ(renderer.basePaths().first().bounds().y(), 50 - 20);

    const QRectF box(20, 30, 300, 160);
    layOut(QStringLiteral("HIEH"), box, true);
    ASSERT_EQ(renderer.textPaths().size(), 1);
    // Capitals without descenders, to check that the visible letters look centred and not just the
    // line. The middle is 30 + 160 / 2 = 110, and the letters may be off by one point.
    EXPECT_NEAR(renderer.textPaths().first().bounds().center().y(), box.center().y(), 1.0);
}

// Glyph records tie positions to characters, so a wrapped text must account for every index.
// Editing is switched on before the layout here, as in the other tests that read these records.
TEST_F(TextRendererTest, LongTextWrapsWithIndicesWithoutAGap)
{
    renderer.setEditing(true);
    layOut(QStringLiteral("wrapping words go on"), QRectF(0, 0, 120, 200));
    ASSERT_GE(renderer.textPaths().size(), 2);
    const QList<std::shared_ptr<RKGlyphInfo>> records = renderer.glyphDetails();
    ASSERT_FALSE(records.isEmpty());
    // The next index if no record is shared. When a line closes with index 8, expected becomes 9;
    // the next line may then start with 8 again, since 8 + 1 = 9, or with 9. A record with index
    // 10 would mean that 9 was lost.
    uint64_t expected = 0;
    for (const auto &record : records) {
        // A closing record and the next line's first record share one index.
        EXPECT_TRUE(record->charIndex() == expected || record->charIndex() + 1 == expected)
            << record->charIndex() << " after " << expected;
        expected = record->charIndex() + 1;
    }
    // Line numbers start at 0 and count wraps, not paragraphs: this text has no line break, yet
    // its last record lies on the last wrap.
    EXPECT_EQ(records.last()->lineNumber(), uint64_t(renderer.textPaths().size() - 1));
}

TEST_F(TextRendererTest, LineFeedAtTheEndLaysOutAnEmptyLine)
{
    renderer.setEditing(true);
    layOut(QStringLiteral("ab\n"), QRectF(0, 0, 300, 200));
    EXPECT_EQ(renderer.textPaths().size(), 2);
    const QList<std::shared_ptr<RKGlyphInfo>> records = renderer.glyphDetails();
    ASSERT_FALSE(records.isEmpty());
    const auto closing = std::find_if(records.begin(), records.end(),
                                      [](const auto &record) { return record->charIndex() == 2; });
    ASSERT_NE(closing, records.end());
    EXPECT_EQ((*closing)->glyph(), 0u);
    EXPECT_EQ((*closing)->lineNumber(), 0u);
    EXPECT_EQ(records.last()->charIndex(), 3u);
    EXPECT_EQ(records.last()->lineNumber(), 1u);
}

// A box without width has no room for a glyph. The layout must come back empty, not loop while
// looking for a place to wrap.
TEST_F(TextRendererTest, AnEmptyBoxLaysOutNothing)
{
    layOut(QStringLiteral("text"), QRectF(0, 0, 0, 100));
    EXPECT_TRUE(renderer.textPaths().isEmpty());
    EXPECT_TRUE(renderer.basePaths().isEmpty());
}

// Six lines at font size 20 need at least 120 points and the box has 100, so the last ones would
// show below it if the drawing were not clipped.
TEST_F(TextRendererTest, DrawsTextColourInsideTheBoxOnly)
{
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The box keeps clear of the image's edges, so paint that leaves it would still land in the
    // image and be found.
    const QRectF box(50, 60, 200, 100);
    {
        // draw takes no context, so the image has to be made the current one first. The inner
        // block closes both objects before the pixels are read.
        platform::GraphicsContext context(&image);
        platform::GraphicsContext::CurrentScope scope(&context);
        // More lines than fit: what falls below the box is clipped away.
        layOut(QStringLiteral("First line\nSecond\nThird\nFourth\nFifth\nSixth"), box);
        renderer.draw();
    }
    const Painted painted = paintedPixels(image);
    EXPECT_GT(painted.textColoured, 50);
    EXPECT_TRUE(box.contains(painted.any)) << painted.any.x() << "," << painted.any.y() << " "
                                           << painted.any.width() << "x" << painted.any.height();
}

// Draws the same letters twice, once plain and once with text style 3, which sets both
// decorations. The letters are narrow, so the lines cross gaps between them and must add red
// pixels.
TEST_F(TextRendererTest, UnderlineAndStrikeThroughAreDrawn)
{
    QImage plain(300, 100, QImage::Format_ARGB32_Premultiplied);
    // The two images share their data at first; fill detaches them, so they are painted
    // separately.
    QImage decorated = plain;
    for (QImage *image : {&plain, &decorated}) {
        image->fill(Qt::transparent);
        style->setTextStyle(image == &plain ? 0 : 3);
        platform::GraphicsContext context(image);
        platform::GraphicsContext::CurrentScope scope(&context);
        layOut(QStringLiteral("iii"), QRectF(0, 0, 300, 100));
        renderer.draw();
    }
    EXPECT_GT(paintedPixels(decorated).textColoured, paintedPixels(plain).textColoured);
}

// The x radius sets how much of the box's width the baseline takes, and a y radius of 0 makes it
// flat. At 100 it runs from 10 to 210, edge to edge.
TEST_F(TextRendererTest, CurvedTextWithoutHeightRunsAlongTheWholeBox)
{
    style->setTextType(kCurvedTextType);
    style->setTextXRadius(100);
    style->setTextYRadius(0);
    layOut(QStringLiteral("arc"), QRectF(10, 0, 200, 100));
    ASSERT_EQ(renderer.basePaths().size(), 1);
    const QRectF base = renderer.basePaths().first().bounds();
    EXPECT_DOUBLE_EQ(base.left(), 10);
    EXPECT_DOUBLE_EQ(base.right(), 210);
    EXPECT_DOUBLE_EQ(base.height(), 0);

    // Each 4 below 100 moves both ends one point inwards.
    style->setTextXRadius(92);
    layOut(QStringLiteral("arc"), QRectF(10, 0, 200, 100));
    EXPECT_DOUBLE_EQ(renderer.basePaths().first().bounds().left(), 12);
    EXPECT_DOUBLE_EQ(renderer.basePaths().first().bounds().right(), 208);
}

// An empty string still yields one line while editing. Its path is a single point that holds the
// caret's place, and alignment must move that point as it would move text: close to the right edge
// of 300, not at 0.
TEST_F(TextRendererTest, AnEmptyRightAlignedLineKeepsItsCaretAtTheRight)
{
    style->setAlignment(uint64_t(platform::TextAlignment::Right));
    renderer.setEditing(true);
    layOut(QString(), QRectF(0, 0, 300, 100));
    ASSERT_EQ(renderer.textPaths().size(), 1);
    const platform::BezierPath placeholder = renderer.textPaths().first();
    EXPECT_EQ(placeholder.elementCount(), 1);
    EXPECT_GT(placeholder.bounds().x(), 200);
}

// A selection is given as glyph records. A single record marks a place but no range, so no band
// may be painted; with two, the band runs between them.
TEST_F(TextRendererTest, SelectionBandNeedsBothEnds)
{
    renderer.setEditing(true);
    renderer.setSelectedTextBackgroundColor(platform::Color::colorWithCalibratedRed(0, 0, 1, 1));
    QImage image(300, 100, QImage::Format_ARGB32_Premultiplied);
    // The text is red and the band blue, so pixels high in blue and low in red can only come from
    // the band. Transparent pixels have no blue and are not counted.
    const auto bluePixels = [&image] {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y).blue() > 200 && image.pixelColor(x, y).red() < 60;
        return count;
    };
    for (int ends : {1, 2}) {
        SCOPED_TRACE(ends);
        image.fill(Qt::transparent);
        platform::GraphicsContext context(&image);
        platform::GraphicsContext::CurrentScope scope(&context);
        layOut(QStringLiteral("select me"), QRectF(0, 0, 300, 100));
        // Taken after layOut, so that the selection is made of records from the layout about to be
        // drawn.
        const QList<std::shared_ptr<RKGlyphInfo>> records = renderer.glyphDetails();
        ASSERT_GE(records.size(), 4);
        QList<std::shared_ptr<RKGlyphInfo>> selection{records.at(1)};
        if (ends == 2)
            selection.append(records.at(4));
        renderer.setKeySelectionGlyphInfos(selection);
        renderer.draw();
        if (ends == 1)
            EXPECT_EQ(bluePixels(), 0);
        else
            EXPECT_GT(bluePixels(), 20);
    }
}

TEST_F(TextRendererTest, ATextOfManyThousandLinesIsLaidOutLineByLine)
{
    // Once laid out by a call per line, which ran out of stack at about 8,000 lines.
    QString text;
    for (int line = 0; line < 20000; ++line)
        text += QStringLiteral("line\n");
    // Without this the closing line feed would lay out one more, empty line, and the counts below
    // would be 20001.
    text.chop(1);
    renderer.setEditing(true);
    layOut(text, QRectF(0, 0, 300, 200));
    ASSERT_EQ(renderer.basePaths().size(), 20000);
    ASSERT_EQ(renderer.textPaths().size(), 20000);
    const double lineHeight = renderer.basePaths()[0].bounds().y() - renderer.basePaths()[1].bounds().y();
    EXPECT_GT(lineHeight, 20);
    // The box is 200 high, yet lines far below it are laid out too. The drop is compared over all
    // 19999 steps, so a small error that added up from line to line would show.
    EXPECT_NEAR(renderer.basePaths().last().bounds().y(),
                renderer.basePaths().first().bounds().y() - 19999 * lineHeight, 1e-3);
    // The text has 20000 * 5 - 1 = 99999 characters, with indices up to 99998. The closing record
    // has the index after the last character, which equals the text's size.
    EXPECT_EQ(renderer.glyphDetails().last()->charIndex(), uint64_t(text.size()));
    EXPECT_EQ(renderer.glyphDetails().last()->lineNumber(), 19999u);
}

// Tells a kept layout from a new one by the identity of its first glyph record: the same object
// means that nothing was laid out again. Colour and decorations matter at drawing time only, so
// changing them must not cost a layout.
TEST_F(TextRendererTest, ALayoutIsKeptUntilWhatItDependsOnChanges)
{
    struct Case {
        const char *change;
        std::function<void()> apply;
        bool laidOutAgain;
    };
    const QList<Case> cases{
        {"nothing", [] {}, false},
        {"the text colour", [this] { style->setTextColor(platform::Color::blackColor()); }, false},
        {"the decorations", [this] { style->setTextStyle(kTextStyleUnderline); }, false},
        {"the string", [this] { renderer.setString(QStringLiteral("Kept?")); }, true},
        {"the font size", [this] { style->setFontSize(21); }, true},
        {"the font", [this] { style->setFontName(QStringLiteral("DejaVu Serif")); }, true},
        {"the traits", [this] { style->setFontWeight(2); }, true},
        {"the alignment", [this] { style->setAlignment(2); }, true},
        {"the text type", [this] { style->setTextType(kCurvedTextType); }, true},
        {"the box", [this] { renderer.setMaxBounds(QRectF(0, 0, 301, 100)); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        // Undoes what the row before changed, so that a row differs from the starting layout in
        // its own change alone.
        style->resetProperties();
        style->setFontName(QStringLiteral("DejaVu Sans"));
        style->setFontSize(20);
        style->setAlignment(0);
        renderer.setEditing(true);
        layOut(QStringLiteral("Kept"), QRectF(0, 0, 300, 100));
        // Holding the pointer keeps the old record alive. A new record therefore cannot be given
        // the same address and be taken for the old one.
        const std::shared_ptr<RKGlyphInfo> before = renderer.glyphDetails().first();
        c.apply();
        renderer.render();
        ASSERT_FALSE(renderer.glyphDetails().isEmpty());
        EXPECT_EQ(renderer.glyphDetails().first() != before, c.laidOutAgain);
    }
    // Centring is a layout of its own.
    layOut(QStringLiteral("Kept"), QRectF(0, 0, 300, 100));
    const platform::BezierPath topAligned = renderer.basePaths().first();
    layOut(QStringLiteral("Kept"), QRectF(0, 0, 300, 100), true);
    // The text and the box are unchanged, yet the first baseline moves: from 100 - 20 = 80 at the
    // top to about 50 + 12.5 - 20 = 42.5 when centred with a line of 25.
    EXPECT_LT(renderer.basePaths().first().bounds().y(), topAligned.bounds().y());
}

// The first round lays the glyph out in red. The second changes nothing but the colour, which
// keeps the layout, so a colour stored with the glyph at layout time would show up as red pixels
// in the blue round.
TEST_F(TextRendererTest, GlyphsOfASubstitutedFontAreDrawnFromAKeptLayoutInTodaysColour)
{
    // A chess king is in DejaVu Sans but not in DejaVu Serif: set in Serif it comes from another font.
    style->setFontName(QStringLiteral("DejaVu Serif"));
    style->setFontSize(60);
    // Counts nearly opaque pixels in which the wanted colour is strong and the other weak, so
    // blended edge pixels count for neither.
    const auto colouredPixels = [](const QImage &image, bool red) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                const int strong = red ? pixel.red() : pixel.blue();
                const int other = red ? pixel.blue() : pixel.red();
                count += pixel.alpha() > 200 && strong > 200 && other < 60;
            }
        return count;
    };
    for (const bool red : {true, false}) {
        SCOPED_TRACE(red ? "laid out" : "kept");
        style->setTextColor(red ? kTextRed : platform::Color::colorWithCalibratedRed(0, 0, 1, 1));
        QImage image(300, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            platform::GraphicsContext context(&image);
            platform::GraphicsContext::CurrentScope scope(&context);
            layOut(QString(QChar(u'\u2654')), QRectF(0, 0, 300, 100));
            renderer.draw();
        }
        EXPECT_GT(colouredPixels(image, red), 100);
        EXPECT_EQ(colouredPixels(image, !red), 0);
    }
}

// Lays out a text and then an edited form of it with the same renderer, so that lines can be
// carried over, and compares the result with a renderer that has never seen the first text. Each
// row places the edit where carrying lines over could go wrong.
TEST_F(TextRendererTest, LinesKeptFromTheLastLayoutGiveWhatAFreshLayoutGives)
{
    // Lines a layout had before are moved into place instead of being laid out again: the result must be
    // the same as laying the new text out from nothing.
    const QString before = QStringLiteral("first line\nsecond line that wraps around the box\n\nlast");
    // One paragraph of a hundred wraps, words of varied length.
    QString paragraph;
    // The words begin "a0 window of buttons shows a window of7". The rising number in every
    // seventh word keeps stretches of the paragraph from being exact copies of each other, which
    // could hide a line matched to the wrong place.
    for (int i = 0; paragraph.size() < 1200; ++i)
        paragraph += QStringList{QStringLiteral("a"), QStringLiteral("window"), QStringLiteral("of"),
                                 QStringLiteral("buttons"), QStringLiteral("shows")}[i % 5] +
                     (i % 7 == 0 ? QString::number(i) : QString()) + QLatin1Char(' ');
    const QRectF box(10, 20, 160, 2400);
    // Where each wrap of the paragraph starts.
    QList<qsizetype> wrapStarts;
    {
        RKTextRenderer fresh;
        fresh.setTextAttributes(style);
        fresh.setEditing(true);
        fresh.setMaxBounds(box);
        fresh.setString(paragraph);
        fresh.render();
        // The size of the list is the number of the next wrap still to be found, so the first
        // record on that line adds its index and later records on it are passed over.
        // wrapStarts[n] is then the first character of wrap n.
        for (const std::shared_ptr<RKGlyphInfo> &record : fresh.glyphDetails())
            if (qsizetype(record->lineNumber()) == wrapStarts.size())
                wrapStarts.append(qsizetype(record->charIndex()));
    }
    // The rows below use wraps 29 and 30, which must exist and have plenty of text after them.
    ASSERT_GT(wrapStarts.size(), 60);
    const qsizetype middle = wrapStarts[30];
    // Works on a copy, so the paragraph stays as it is and positions found in it hold for the
    // other rows.
    const auto edited = [&](qsizetype at, qsizetype removed, const QString &inserted) {
        return QString(paragraph).replace(at, removed, inserted);
    };
    // The first word of a wrap shortened to a letter fits at the end of the wrap before.
    const qsizetype firstWordLength = paragraph.indexOf(QLatin1Char(' '), middle) - middle;
    struct Case {
        const char *edit;
        QString before;
        QString after;
        bool centred;
    };
    const QList<Case> cases{
        {"a letter typed in the first line", before,
         QStringLiteral("firsts line\nsecond line that wraps around the box\n\nlast"), false},
        {"a line added at the top", before, QStringLiteral("new\n") + before, false},
        {"a line break taken out", before,
         QStringLiteral("first line second line that wraps around the box\n\nlast"), false},
        {"centred, a line added at the end", before, before + QStringLiteral("\nmore"), true},
        {"a letter typed in the middle of a long line", paragraph, edited(middle + 3, 0, QStringLiteral("x")),
         false},
        {"a letter typed at the end of a long line", paragraph, paragraph + QStringLiteral("x"), false},
        {"a long word typed into a long line", paragraph,
         edited(middle, 0, QStringLiteral("extraordinarily ")), false},
        {"a wrap's first word shortened to move up", paragraph, edited(middle + 1, firstWordLength - 1, {}),
         false},
        {"a blank typed into a wrap's first word", paragraph, edited(middle + 1, 0, QStringLiteral(" ")),
         false},
        // The text after the edit moves back by as much as the wrap before it holds.
        {"a wrap's length taken out after a wrap's first letter", paragraph,
         edited(middle + 1, middle - wrapStarts[29], {}), false},
        {"a word taken out at the start of a long line", paragraph, paragraph.mid(2), false},
        {"a line break typed into a long line", paragraph, edited(middle + 3, 0, QStringLiteral("\n")),
         false},
        {"two long lines joined", edited(middle + 3, 0, QStringLiteral("\n")), paragraph, false},
        {"centred, a letter typed into a long line", paragraph, edited(middle, 0, QStringLiteral("y")), true},
    };
    // The first layOut is there to fill the renderer with lines and the second is the one under
    // test. The fresh renderer gets the same style, editing mode, box and text, so any difference
    // comes from the lines that were kept.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit);
        renderer.setEditing(true);
        layOut(c.before, box, c.centred);
        layOut(c.after, box, c.centred);

        RKTextRenderer fresh;
        fresh.setTextAttributes(style);
        fresh.setEditing(true);
        fresh.setMaxBounds(box);
        fresh.setString(c.after);
        if (c.centred)
            fresh.renderVerticalCenterText();
        else
            fresh.render();

        // Sizes are asserted before the loops because the same index is used in both lists. The
        // same holds for the glyph records further down.
        ASSERT_EQ(renderer.basePaths().size(), fresh.basePaths().size());
        for (qsizetype i = 0; i < fresh.basePaths().size(); ++i) {
            EXPECT_NEAR(renderer.basePaths()[i].bounds().y(), fresh.basePaths()[i].bounds().y(), 1e-9) << i;
            const QRectF kept = renderer.textPaths()[i].bounds();
            const QRectF laid = fresh.textPaths()[i].bounds();
            EXPECT_NEAR(kept.x(), laid.x(), 1e-9) << i;
            EXPECT_NEAR(kept.y(), laid.y(), 1e-9) << i;
            EXPECT_NEAR(kept.width(), laid.width(), 1e-9) << i;
        }
        // The overall bounds are compared as well, since lines can be in the right place while a
        // total carried over from the old text is not.
        const QRectF keptBounds = renderer.textBounds();
        const QRectF freshBounds = fresh.textBounds();
        EXPECT_NEAR(keptBounds.top(), freshBounds.top(), 1e-9);
        EXPECT_NEAR(keptBounds.bottom(), freshBounds.bottom(), 1e-9);
        ASSERT_EQ(renderer.glyphDetails().size(), fresh.glyphDetails().size());
        for (qsizetype i = 0; i < fresh.glyphDetails().size(); ++i) {
            const auto &kept = *renderer.glyphDetails()[i];
            const auto &laid = *fresh.glyphDetails()[i];
            // A line that moved within the text needs new character indices and line numbers as
            // well as new positions. Typing one letter in the first line raises the indices of
            // what follows by 1; adding a line at the top raises the line numbers too.
            EXPECT_EQ(kept.charIndex(), laid.charIndex()) << i;
            EXPECT_EQ(kept.lineNumber(), laid.lineNumber()) << i;
            EXPECT_NEAR(kept.glyphRect().x(), laid.glyphRect().x(), 1e-9) << i;
            EXPECT_NEAR(kept.glyphRect().y(), laid.glyphRect().y(), 1e-9) << i;
        }
    }
}
