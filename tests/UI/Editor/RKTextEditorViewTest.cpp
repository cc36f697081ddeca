// Text edited in place on the canvas: commands by whole characters, input method composition, Escape,
// clicks and drags, and the text staying inside a rotated, zoomed box.
#include "UI/Editor/RKTextEditorView.h"
#include "EditedText.h"
#include "Engine/DrawableObjects/RKTextObject.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Range = RKTextEditorView::Range;

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
const QString kAccented = QString::fromUtf8("e\xCC\x81");     // e and a combining acute accent

// The members are public because the actions in the case table reach them through a reference to
// this class. From inside a test, which is a derived class, protected members could not be used
// that way.
class RKTextEditorViewTest : public ::testing::Test {
public:
    void begin(const QString &text, QRectF frame = QRectF(100, 100, 300, 120), double rotation = 0)
    {
        view.beginEditing(&annotation, text, frame, rotation, false);
    }
    // The event goes straight to the view, so no window or keyboard focus is needed. Keys that
    // type something need their text as well, while commands such as Backspace work from the key
    // alone.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        view.keyPressEvent(&event);
    }

    // Declared before the view so that it is destroyed after it, since the view is given a pointer
    // to it when editing begins.
    EditedText annotation{20, platform::Color::colorWithCalibratedRed(1, 0, 0, 1)};
    RKTextEditorView view;
};

} // namespace

TEST_F(RKTextEditorViewTest, CommandsGoByWholeCharacters)
{
    // Each row gives a text, a caret, an action, and the text and selection expected afterwards.
    // Positions count UTF-16 units, so an emoji or an accented letter is two wide: Backspace at 3
    // after "a" and an emoji removes two units and leaves the caret at 1. Tab puts in four spaces,
    // so "x" followed by Tab and Return ends at 1 + 4 + 1 = 6.
    struct Case {
        const char *what;
        QString text;
        qsizetype caret;
        std::function<void(RKTextEditorViewTest &)> act;
        QString result;
        Range selection;
    };
    const auto keys = [](std::initializer_list<int> list) {
        return [list](RKTextEditorViewTest &t) {
            for (int key : list)
                t.press(key);
        };
    };
    const QList<Case> cases{
        {"typing two letters",
         {},
         0,
         [](RKTextEditorViewTest &t) {
             t.press(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
             t.press(Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
         },
         QStringLiteral("ab"),
         {2, 0}},
        {"tab and return",
         QStringLiteral("x"),
         1,
         keys({Qt::Key_Tab, Qt::Key_Return}),
         QStringLiteral("x    \n"),
         {6, 0}},
        {"backspace at the start",
         QStringLiteral("ab"),
         0,
         keys({Qt::Key_Backspace}),
         QStringLiteral("ab"),
         {0, 0}},
        {"delete at the end", QStringLiteral("ab"), 2, keys({Qt::Key_Delete}), QStringLiteral("ab"), {2, 0}},
        {"backspace after an accented letter",
         QStringLiteral("a") + kAccented,
         3,
         keys({Qt::Key_Backspace}),
         QStringLiteral("a"),
         {1, 0}},
        {"backspace after an emoji",
         QStringLiteral("a") + kEmoji,
         3,
         keys({Qt::Key_Backspace}),
         QStringLiteral("a"),
         {1, 0}},
        {"left over an emoji",
         QStringLiteral("a") + kEmoji + QStringLiteral("b"),
         4,
         keys({Qt::Key_Left, Qt::Key_Left}),
         QStringLiteral("a") + kEmoji + QStringLiteral("b"),
         {1, 0}},
        {"delete before an accented letter",
         kAccented + QStringLiteral("z"),
         0,
         keys({Qt::Key_Delete}),
         QStringLiteral("z"),
         {0, 0}},
        {"shift-left selects an emoji whole",
         kEmoji,
         2,
         [](RKTextEditorViewTest &t) { t.press(Qt::Key_Left, Qt::ShiftModifier); },
         kEmoji,
         {0, 2}},
        {"word left twice",
         QStringLiteral("hello world"),
         11,
         [](RKTextEditorViewTest &t) {
             t.press(Qt::Key_Left, Qt::ControlModifier);
             // Going left by a word stops at the end of "hello", 5, and not at the start of
             // "world", 6. It is checked inside the action because the table holds just the final
             // selection.
             EXPECT_EQ(t.view.selectedRange(), (Range{5, 0}));
             t.press(Qt::Key_Left, Qt::ControlModifier);
         },
         QStringLiteral("hello world"),
         {0, 0}},
        {"word right",
         QStringLiteral("hello world"),
         0,
         [](RKTextEditorViewTest &t) { t.press(Qt::Key_Right, Qt::ControlModifier); },
         QStringLiteral("hello world"),
         {5, 0}},
        {"start of the line",
         QStringLiteral("ab\ncd"),
         5,
         keys({Qt::Key_Home}),
         QStringLiteral("ab\ncd"),
         {2, 0}},
        {"end of the line",
         QStringLiteral("ab\ncd"),
         0,
         keys({Qt::Key_End}),
         QStringLiteral("ab\ncd"),
         {2, 0}},
        {"select all and type",
         QStringLiteral("old"),
         3,
         [](RKTextEditorViewTest &t) {
             // Ctrl+A carries no text and selects everything, so the next letter replaces "old" as
             // a whole.
             t.press(Qt::Key_A, Qt::ControlModifier);
             t.press(Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
         },
         QStringLiteral("n"),
         {1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        begin(c.text);
        view.setSelectedRange({c.caret, 0});
        c.act(*this);
        EXPECT_EQ(view.string(), c.result);
        EXPECT_EQ(view.selectedRange(), c.selection);
        // All rows share one view, so each edit is closed before the next row begins its own.
        view.endEditing();
    }
}

TEST_F(RKTextEditorViewTest, ACaretOrClickNeverLandsInsideACharacter)
{
    // In UTF-16 units the emoji takes 1 and 2, the accented letter 3 and 4, and "b" 5. The
    // boundaries are therefore 0, 1, 3, 5 and 6, and a caret set to 2 or 4 has to move.
    const QString text = QStringLiteral("a") + kEmoji + kAccented + QStringLiteral("b");
    begin(text);
    for (qsizetype index = 0; index <= text.size(); ++index) {
        view.setSelectedRange({index, 0});
        const qsizetype caret = view.selectedRange().location;
        EXPECT_TRUE(caret == 0 || caret == 1 || caret == 3 || caret == 5 || caret == 6)
            << index << " " << caret;
    }
    // A click at every record the layout made, the ones inside a character included.
    for (const std::shared_ptr<RKGlyphInfo> &info : view.glyphDetails()) {
        // Glyph rectangles are in the box's own coordinates and mouse positions in the document's,
        // so each point is mapped before the click.
        view.mouseDown(view.boxToDocument().map(info->glyphRect().topLeft()), false);
        const qsizetype caret = view.selectedRange().location;
        EXPECT_TRUE(caret == 0 || caret == 1 || caret == 3 || caret == 5 || caret == 6)
            << info->charIndex() << " " << caret;
    }
    // Typing there keeps every character whole: a place inside one means the boundary before it.
    view.setSelectedRange({2, 0});
    view.insertText(QStringLiteral("x"));
    EXPECT_EQ(view.string(), QStringLiteral("ax") + kEmoji + kAccented + QStringLiteral("b"));
    // The "x" moved everything after it by one unit, so the emoji is now at 2 and 3, the e at 4
    // and its accent at 5. A caret asked for at 5 goes back to 4, and the "y" lands before the
    // whole letter.
    view.setSelectedRange({5, 0}); // between the e and its accent
    view.insertText(QStringLiteral("y"));
    EXPECT_EQ(view.string(),
              QStringLiteral("ax") + kEmoji + QStringLiteral("y") + kAccented + QStringLiteral("b"));
}

TEST_F(RKTextEditorViewTest, AnInputMethodsCompositionIsShownInPlaceAndCommitted)
{
    begin(QStringLiteral("ab"));
    view.setSelectedRange({1, 0});
    {
        // The cursor attribute places the caret 2 units into the composition. The composition
        // starts at 1, so the selection is expected at 3.
        QInputMethodEvent preedit(QStringLiteral("ni"), {{QInputMethodEvent::Cursor, 2, 1, {}}});
        view.inputMethodEvent(&preedit);
    }
    EXPECT_EQ(view.string(), QStringLiteral("anib"));
    // While composing, string() already contains the uncommitted text, and the marked range tells
    // which part of it is provisional.
    EXPECT_EQ(view.markedRange(), (Range{1, 2}));
    EXPECT_EQ(view.selectedRange(), (Range{3, 0}));
    {
        // The commit event has an empty preedit, so the marked "ni" goes and the committed
        // character takes its place. That character is one UTF-16 unit, which puts the caret at 2.
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8("\xE4\xBD\xA0"));
        view.inputMethodEvent(&commit);
    }
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the escape before it.
    EXPECT_EQ(view.string(), QString::fromUtf8("a\xE4\xBD\xA0"
                                               "b"));
    EXPECT_FALSE(view.hasMarkedText());
    EXPECT_EQ(view.selectedRange(), (Range{2, 0}));
    // A composition given up leaves the text as it was.
    {
        QInputMethodEvent preedit(QStringLiteral("zz"), {});
        view.inputMethodEvent(&preedit);
        // An empty preedit without a commit string is how an input method gives up a composition.
        // The marked "zz" must go without leaving anything behind.
        QInputMethodEvent cancel(QString(), {});
        view.inputMethodEvent(&cancel);
    }
    EXPECT_EQ(view.string(), QString::fromUtf8("a\xE4\xBD\xA0"
                                               "b"));
    EXPECT_FALSE(view.hasMarkedText());
    EXPECT_TRUE(view.inputMethodQuery(Qt::ImEnabled).toBool());
    // The box is not rotated here, so the caret rectangle can be compared with the frame directly.
    EXPECT_TRUE(view.frame().contains(view.inputMethodQuery(Qt::ImCursorRectangle).toRectF().center()));
}

TEST_F(RKTextEditorViewTest, EscapeEndsTheEditWithTheTextItBeganWith)
{
    bool finished = false;
    // Escape reports through this handler, and the caller then ends the edit itself: endEditing()
    // is still called below and returns the text to keep.
    view.setFinishHandler([&] { finished = true; });
    begin(QStringLiteral("kept"));
    view.insertText(QStringLiteral(" and more"));
    press(Qt::Key_Escape);
    EXPECT_TRUE(finished);
    EXPECT_EQ(view.endEditing(), QStringLiteral("kept"));
    // Without Escape the typed text is kept.
    begin(QStringLiteral("kept"));
    view.insertText(QStringLiteral("!"));
    EXPECT_EQ(view.endEditing(), QStringLiteral("kept!"));
}

TEST_F(RKTextEditorViewTest, ADragSelectsFromWhereThePressWas)
{
    begin(QStringLiteral("abcdefghij"));
    // The corner of a character's glyph stands for the caret position just before that character.
    const auto pointOf = [&](qsizetype index) {
        return view.boxToDocument().map(view.glyphInfoForCharIndex(index)->glyphRect().topLeft());
    };
    view.mouseDown(pointOf(5), false);
    view.mouseDragged(pointOf(2));
    // The press at 5 stays the fixed end. Dragging to 2 selects from 2 with length 3, and dragging
    // on to 8 turns the selection round to start at 5 with length 3.
    EXPECT_EQ(view.selectedRange(), (Range{2, 3}));
    view.mouseDragged(pointOf(8));
    EXPECT_EQ(view.selectedRange(), (Range{5, 3}));
}

TEST_F(RKTextEditorViewTest, TypedTextStaysInsideARotatedBoxAtTwiceTheSize)
{
    const QRectF frame(60, 60, 200, 80);
    begin(QString(), frame, 30);
    for (const char *word : {"Typed ", "here"})
        view.insertText(QString::fromLatin1(word));
    // The caret is hidden so that the pixels counted below come from the text.
    view.setCaretVisible(false);
    QImage image(700, 700, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        platform::GraphicsContext context(&image);
        context.scale(2, 2);
        view.draw(context);
    }
    // Every red pixel lies inside the turned box, drawn at twice its size (y up in the picture's model).
    QTransform toPicture = view.boxToDocument() * QTransform::fromScale(2, 2);
    // The box is widened by one point on each side, two pixels in the picture, to allow for
    // smoothed glyph edges.
    const QPolygonF box = toPicture.map(QPolygonF(frame.adjusted(-1, -1, 1, 1)));
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Faint pixels at the edges of glyphs are passed over, and what remains is clearly
            // red, the text's colour.
            if (pixel.alpha() < 128 || pixel.red() < 200 || pixel.green() > 80)
                continue;
            ++red;
            // Image rows count downwards while the model's y goes up, so the row is turned over.
            // The half aims at the pixel's centre: row 0 of 700 becomes 699.5.
            EXPECT_TRUE(box.containsPoint(QPointF(x + 0.5, image.height() - y - 0.5), Qt::OddEvenFill))
                << x << "," << y;
        }
    // Without this, a drawing with no text at all would pass the loop above.
    EXPECT_GT(red, 100);
    // The caret rectangle the input method gets is inside the turned box too.
    const QPointF caret = view.inputMethodQuery(Qt::ImCursorRectangle).toRectF().center();
    EXPECT_TRUE(view.boxToDocument().map(QPolygonF(frame)).containsPoint(caret, Qt::OddEvenFill));
}

TEST_F(RKTextEditorViewTest, AClickAndTypeBoxGrowsWithItsText)
{
    begin(QString(), QRectF(100, 100, 20, 20));
    view.setResizable(2);
    view.insertText(QStringLiteral("a"));
    // The view hands its new frames to the annotation, which keeps them in a list. last() needs at
    // least one entry.
    ASSERT_FALSE(annotation.frames.isEmpty());
    const QRectF one = annotation.frames.last();
    view.insertText(QStringLiteral(" longer line of text"));
    const QRectF longer = annotation.frames.last();
    EXPECT_GT(longer.width(), one.width() + 50);
    // It grows to the right and downwards: its left and top edges stay.
    EXPECT_DOUBLE_EQ(longer.left(), 100);
    // With y going up, the larger y that QRectF calls bottom() is the upper edge. Holding it fixed
    // while the height grows means the box extends downwards.
    EXPECT_DOUBLE_EQ(longer.bottom(), one.bottom());
    view.insertText(QStringLiteral("\nsecond"));
    EXPECT_GT(annotation.frames.last().height(), longer.height());
    EXPECT_DOUBLE_EQ(annotation.frames.last().bottom(), longer.bottom());
}

TEST_F(RKTextEditorViewTest, AGrowingTextBoxFitsANewStyleWhileItIsTyped)
{
    RKTextObject box(nullptr, nullptr);
    box.setProperties({{kFontNameKey, QStringLiteral("DejaVu Sans")}, {kFontSizeKey, 16}});
    box.setSize(QSizeF(1, 1));
    box.moveToLocation(QPointF(100, 100));
    // The object enters its editing state first, and the bounds asked for in the next line are the
    // ones the view starts with.
    box.beginTextEditing();
    view.beginEditing(&box, QString(), box.textBoundsForEditing(), 0, false);
    view.setResizable(2);
    // Links the object back to the view, so that a change to its style can reach the text being
    // typed.
    box.setTextBox(&view);
    view.insertText(QStringLiteral("Refit"));
    const double width = box.size().width();
    // Nothing is typed after this, so the new width comes from the style change alone. The font
    // grows 2.5 times, and the bound of 1.4 leaves room for parts of the box that do not scale
    // with it.
    box.textAttributes()->setFontSize(40);
    EXPECT_GT(box.size().width(), 1.4 * width);
    // The object is a local and is destroyed before the view, so both the link and the edit are
    // ended before the test returns.
    box.setTextBox(nullptr);
    view.endEditing();
}

TEST_F(RKTextEditorViewTest, ASecondClickSelectsTheWordAndAThirdItsLine)
{
    // Position 5 is the "w" in "two". One click puts the caret there, two select the word at 4 to
    // 6, and three select the line's 7 characters without the newline that follows.
    const struct {
        int clicks;
        Range selected;
    } cases[] = {{1, {5, 0}}, {2, {4, 3}}, {3, {0, 7}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clicks);
        begin(QStringLiteral("one two\nthree four"));
        const std::shared_ptr<RKGlyphInfo> w = view.glyphInfoForCharIndex(5);
        ASSERT_TRUE(w);
        view.mouseDown(view.boxToDocument().map(w->glyphRect().topLeft()), false, c.clicks);
        EXPECT_EQ(view.selectedRange(), c.selected);
    }
}

namespace {

// Pixels of a drawing of the view, counted by a test of their colour.
int pixelsDrawn(RKTextEditorView &view, const std::function<bool(const QColor &)> &counted)
{
    // The picture has room for the default frame, which reaches 400 across and 220 up.
    QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        platform::GraphicsContext context(&image);
        view.draw(context);
    }
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += counted(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

} // namespace

TEST_F(RKTextEditorViewTest, TheCaretBlinksOnTheBlinksOwnDrawingAndShowsOnEveryOther)
{
    begin(QStringLiteral("a"));
    const auto opaque = [&] {
        return pixelsDrawn(view, [](const QColor &pixel) { return pixel.alpha() > 128; });
    };
    // Every call to opaque() is a drawing, so the order of the calls is part of the test. The
    // first blink hides the caret for the next drawing and the one after shows it again. The
    // second blink turns it on, so that drawing has it too.
    const int withCaret = opaque();
    view.blinkCaret();
    EXPECT_LT(opaque(), withCaret);
    EXPECT_EQ(opaque(), withCaret);
    view.blinkCaret();
    EXPECT_EQ(opaque(), withCaret);
}

TEST_F(RKTextEditorViewTest, OutsideTheActiveWindowTheSelectionIsLightGrey)
{
    begin(QStringLiteral("Selected"));
    view.selectAll();
    // The caret is hidden so that the pixels tested belong to the selection and the text.
    view.setCaretVisible(false);
    const auto grey = [&] {
        return pixelsDrawn(view, [](const QColor &pixel) {
            // Each channel may differ from 170 by less than 8, which accepts 163 to 177 and leaves
            // out the text's red.
            return pixel.alpha() > 150 && std::abs(pixel.red() - 170) < 8 &&
                   std::abs(pixel.green() - 170) < 8 && std::abs(pixel.blue() - 170) < 8;
        });
    };
    view.setWindowIsKey(false);
    EXPECT_GT(grey(), 200);
    view.setWindowIsKey(true);
    // The selection is still there when the window is active, so finding no grey means it is drawn
    // in another colour.
    EXPECT_EQ(grey(), 0);
}
