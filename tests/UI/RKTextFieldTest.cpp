/*
 * Exercises the text field's editing keys, frame and settings by sending it synthetic key events
 * and then reading the document's text and character formats back. Events go straight to the
 * widget and are handled before the helper returns, so the tests that only type need neither focus
 * nor a running event loop. Formatting tests first fill and select through one helper, press a
 * key, then look at single characters inside and outside the selection.
 */
#include "UI/RKTextField.h"

#include <QApplication>
#include <QFontDialog>
#include <QKeyEvent>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {

void keyClick(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString &text = {})
{
    // Press and release are both sent, so a handler that reacted to each of them would act twice
    // and show up in the toggle and counter checks.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

void keyClicks(QWidget *widget, const QString &text)
{
    // Letter key codes equal their upper-case character codes, so 's' is sent as Qt::Key_S with
    // "s" as its text; the text carries the case, and no Shift is reported.
    for (const QChar character : text)
        keyClick(widget, Qt::Key(character.toUpper().unicode()), Qt::NoModifier, QString(character));
}

// The field with "word rest" in it, the first word selected and given the traits.
void selectFirstWord(RKTextField &field, bool bold, bool italic)
{
    field.setString(QStringLiteral("word rest"));
    QTextCursor cursor(field.document());
    // Anchor at 0 and position at 4 select exactly "word"; the space at 4 and everything after it
    // keep the default format.
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(italic);
    cursor.mergeCharFormat(format);
    // The cursor made here is separate from the field's own, so the selection reaches the field
    // only when it is handed over.
    field.setTextCursor(cursor);
}

// A cursor's charFormat() describes the character before it, so the cursor goes one past the
// wanted index: for position 3 it stands at 4 and reports the 'd' of "word". The position must be
// that of an existing character.
QTextCharFormat formatAt(const RKTextField &field, int position)
{
    QTextCursor cursor(field.document());
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

} // namespace

TEST(RKTextField, TheTraitKeysToggleBoldAndItalicOnTheSelection)
{
    const struct {
        const char *what;
        bool bold, italic;
        Qt::Key key;
        bool boldAfter, italicAfter;
    } cases[] = {{"a bold word with Ctrl+B", true, false, Qt::Key_B, false, false},
                 {"a regular word with Ctrl+B", false, false, Qt::Key_B, true, false},
                 {"a regular word with Ctrl+I", false, false, Qt::Key_I, false, true},
                 {"an italic word with Ctrl+I", false, true, Qt::Key_I, false, false},
                 {"a bold italic word with Ctrl+B", true, true, Qt::Key_B, false, true},
                 {"a bold italic word with Ctrl+I", true, true, Qt::Key_I, true, false}};
    for (const auto &c : cases) {
        RKTextField field;
        selectFirstWord(field, c.bold, c.italic);
        // As X delivers them: Ctrl+I comes with a tab as its text.
        keyClick(&field, c.key, Qt::ControlModifier, QString(QChar(c.key - Qt::Key_A + 1)));
        // The first and last letters of the selected word; a toggle that reached only part of the
        // selection would fail at one of them.
        for (int position : {0, 3}) {
            const QTextCharFormat format = formatAt(field, position);
            EXPECT_EQ(format.fontWeight() >= QFont::Bold, c.boldAfter) << c.what;
            EXPECT_EQ(format.fontItalic(), c.italicAfter) << c.what;
        }
        // Index 6 is the 'e' of "rest", beyond the selection's end at 4.
        EXPECT_LT(formatAt(field, 6).fontWeight(), int(QFont::Bold)) << c.what << ": outside the selection";
        // If the control character sent as the key's text were inserted, it would replace the
        // selected word.
        EXPECT_EQ(field.string(), QStringLiteral("word rest")) << c.what << ": a key typed a character";
    }
}

TEST(RKTextField, WithNothingSelectedTheTraitGoesToWhatIsTypedNext)
{
    RKTextField field;
    field.setString(QStringLiteral("plain "));
    field.moveCursor(QTextCursor::End);
    keyClick(&field, Qt::Key_I, Qt::ControlModifier);
    keyClicks(&field, QStringLiteral("slanted"));
    EXPECT_EQ(field.string(), QStringLiteral("plain slanted"));
    EXPECT_FALSE(formatAt(field, 0).fontItalic());
    // "plain " fills 0 to 5, so "slanted" starts at 6 and index 8 is its 'a'.
    EXPECT_TRUE(formatAt(field, 8).fontItalic());
}

TEST(RKTextField, CtrlUUnderlinesTheSelectionAndANewStringDropsEveryFormat)
{
    RKTextField field;
    selectFirstWord(field, true, false);
    keyClick(&field, Qt::Key_U, Qt::ControlModifier);
    EXPECT_TRUE(formatAt(field, 1).fontUnderline());
    EXPECT_FALSE(formatAt(field, 6).fontUnderline());

    field.setString(QStringLiteral("fresh"));
    field.moveCursor(QTextCursor::End);
    keyClicks(&field, QStringLiteral("er"));
    // Index 0 comes from the new string and index 5 is the typed 'e', so both the replaced text
    // and the format used for typing must have lost the bold and the underline.
    for (int position : {0, 5}) {
        EXPECT_FALSE(formatAt(field, position).fontUnderline());
        EXPECT_LT(formatAt(field, position).fontWeight(), int(QFont::Bold));
    }
}

TEST(RKTextField, EscapeUndoesTheLastChangeAndEndsTheEdit)
{
    RKTextField field;
    int finished = 0;
    field.setFinishEditing([&finished] { ++finished; });
    field.setString(QStringLiteral("kept"));
    field.moveCursor(QTextCursor::End);
    keyClicks(&field, QStringLiteral(" typed"));
    // The six typed characters count as one change, so a single Escape must take all of " typed"
    // away, and the callback must run once for the press and release together.
    keyClick(&field, Qt::Key_Escape);
    EXPECT_EQ(field.string(), QStringLiteral("kept"));
    EXPECT_EQ(finished, 1);
}

TEST(RKTextField, CtrlTShowsTheFontChooserAndHidesItAgain)
{
    RKTextField field;
    field.show();
    keyClick(&field, Qt::Key_T, Qt::ControlModifier);
    // An assertion that stops the test, because the next lines dereference the panel.
    ASSERT_NE(field.fontPanel(), nullptr);
    EXPECT_TRUE(field.fontPanel()->isVisible());
    keyClick(&field, Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(field.fontPanel()->isVisible());
}

TEST(RKTextField, TheGreyFrameIsDrawnWhateverTheBorderSetting)
{
    for (bool border : {false, true}) {
        RKTextField field;
        field.resize(120, 60);
        field.setBorder(border);
        field.show();
        QApplication::processEvents();
        const QImage image = field.viewport()->grab().toImage();
        // Samples the middle of the left edge, then the middle of the bottom edge, then the
        // interior. The last one keeps a field filled entirely with the frame colour from passing.
        EXPECT_EQ(image.pixel(0, 30), RKTextField::kFrameColour.rgb()) << border;
        EXPECT_EQ(image.pixel(60, image.height() - 1), RKTextField::kFrameColour.rgb()) << border;
        EXPECT_NE(image.pixel(60, 30), RKTextField::kFrameColour.rgb()) << border;
        EXPECT_EQ(field.border(), border);
    }
}

TEST(RKTextField, ResizableFollowsTheMaskBits)
{
    // Bit 1 allows vertical and bit 2 horizontal resizing; the general answer is true when either
    // is set, so mask 2 gives any and horizontal but not vertical.
    const struct {
        int32_t mask;
        bool any, horizontal, vertical;
    } cases[] = {
        {0, false, false, false}, {1, true, false, true}, {2, true, true, false}, {3, true, true, true}};
    for (const auto &c : cases) {
        RKTextField field;
        field.setResizable(c.mask);
        EXPECT_EQ(field.isResizable(), c.any) << c.mask;
        EXPECT_EQ(field.isHorizontallyResizable(), c.horizontal) << c.mask;
        EXPECT_EQ(field.isVerticallyResizable(), c.vertical) << c.mask;
    }
}
