/*
 * Drives the shared field editor through two line edits in a shown window: it has to follow the
 * keyboard focus, flatten pasted lines, take back an edit on Escape and answer the Edit menu's
 * commands. The fixture hands both fields to the editor, then sends made-up key events straight to
 * the first one. Tests that depend on which field has the focus skip themselves when the display
 * grants none.
 */
#include "UI/Editor/RKTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class RKTextViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The editor is borrowed from the program-wide accessor, so the fixture does not delete
        // it. The fields belong to the window and die with it.
        editor = RKTextView::fieldEditor();
        auto *layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        other = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        editor->serve(field);
        editor->serve(other);
        window.show();
        window.activateWindow();
        // Activation arrives as an event. It has to be handled before setFocus, because Qt only
        // remembers the wish for focus in a window that is not active.
        QCoreApplication::processEvents();
        field->setFocus();
        QCoreApplication::processEvents();
    }
    void type(const QString &text)
    {
        // The key code is 0, so the line edit inserts the character from the event's text. No
        // shortcut offer comes first, unlike in key().
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
        }
    }
    // A key as the window delivers it: offered to the shortcuts first, then pressed.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers);
        QApplication::sendEvent(field, &override);
        // The press follows whether or not the offer was accepted, and carries no text, so only
        // the key code and modifiers decide what happens.
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(field, &press);
    }

    QWidget window;
    QLineEdit *field = nullptr;
    QLineEdit *other = nullptr;
    RKTextView *editor = nullptr;
};

TEST_F(RKTextViewTest, OneEditorServesTheWholeProgramAndFollowsTheKeys)
{
    EXPECT_EQ(RKTextView::fieldEditor(), editor);
    // There is no way to a second editor: allocation yields null and a copy is the same object.
    EXPECT_EQ(RKTextView::allocate(), nullptr);
    EXPECT_EQ(editor->copy(), editor);
    if (!field->hasFocus())
        GTEST_SKIP() << "this display gives no window the keys";
    EXPECT_EQ(editor->currentField(), field);
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->currentField(), other);
    // A field it does not serve is not its own.
    QLineEdit stranger(&window);
    // As a local it is destroyed before the fixture's window and leaves its parent then, so the
    // window does not try to delete it.
    stranger.show();
    stranger.setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->currentField(), nullptr);
    EXPECT_FALSE(editor->perform(RKTextView::Command::SelectAll));
}

TEST_F(RKTextViewTest, PastedLinesBecomeOneLineAndTheClipboardKeepsIt)
{
    // Each "\n" turns into one space while "\r" stays, so "second\r\nthird" becomes "second\r
    // third".
    QGuiApplication::clipboard()->setText(QStringLiteral("first\nsecond\r\nthird"));
    type(QStringLiteral(">"));
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral(">first second\r third"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first second\r third"));
    // The Edit menu's Paste does the same; an empty clipboard pastes nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("a\nb"));
    // The cursor still stands behind "third", so "a b" is joined on directly as "thirda b".
    ASSERT_TRUE(editor->perform(RKTextView::Command::Paste));
    EXPECT_EQ(field->text(), QStringLiteral(">first second\r thirda b"));
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(editor->validateMenuItem(RKTextView::Command::Paste));
    editor->paste();
    EXPECT_EQ(field->text(), QStringLiteral(">first second\r thirda b"));
}

TEST_F(RKTextViewTest, EscapeTakesTheEditBackAndEndsIt)
{
    // Set after the field got the focus while empty. Escape must therefore return to "Before", not
    // to the empty text the field had at that moment.
    field->setText(QStringLiteral("Before"));
    field->end(false);
    type(QStringLiteral(" and after"));
    ASSERT_EQ(field->text(), QStringLiteral("Before and after"));
    key(Qt::Key_Escape);
    EXPECT_EQ(field->text(), QStringLiteral("Before"));
    EXPECT_EQ(field->selectedText(), QStringLiteral("Before"));
}

TEST_F(RKTextViewTest, UndoAndRedoKeysWorkInsideTheField)
{
    type(QStringLiteral("typed"));
    // One undo empties the field although five keys were pressed, because the line edit merges
    // typing in a row into one step.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QString());
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(field->text(), QStringLiteral("typed"));
}

TEST_F(RKTextViewTest, TheEditMenuIsAnsweredByTheFieldWhileItHasTheKeys)
{
    if (!field->hasFocus())
        GTEST_SKIP() << "this display gives no window the keys";
    using C = RKTextView::Command;
    struct Case {
        const char *what;
        QString text;
        bool selectAll; // the whole text selected first
        bool allEnabled;
        bool noneEnabled;
        bool copyEnabled;
    };
    const Case cases[] = {
        {"empty", QString(), false, false, false, false},
        {"nothing selected", QStringLiteral("words"), false, true, false, false},
        {"everything selected", QStringLiteral("words"), true, false, true, true},
    };
    for (const Case &c : cases) {
        // Setting the text also drops the selection and the undo history, so no case inherits from
        // the one before.
        field->setText(c.text);
        if (c.selectAll)
            field->selectAll();
        EXPECT_EQ(editor->validateMenuItem(C::SelectAll), c.allEnabled) << c.what;
        EXPECT_EQ(editor->validateMenuItem(C::SelectNone), c.noneEnabled) << c.what;
        EXPECT_EQ(editor->validateMenuItem(C::Copy), c.copyEnabled) << c.what;
        EXPECT_EQ(editor->validateMenuItem(C::Cut), c.copyEnabled) << c.what;
        EXPECT_TRUE(editor->validateMenuItem(C::Other)) << c.what;
    }
    // Starts from what the last case left behind, "words" fully selected. Another case at the end
    // of the table would break the checks below.
    editor->selectNone();
    EXPECT_FALSE(field->hasSelectedText());
    EXPECT_EQ(field->text(), QStringLiteral("words"));
    ASSERT_TRUE(editor->perform(C::SelectAll));
    ASSERT_TRUE(editor->perform(C::Cut));
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("words"));
    EXPECT_TRUE(editor->validateMenuItem(C::Undo));
    // The cut is the only step to undo, since the last setText cleared the history.
    ASSERT_TRUE(editor->perform(C::Undo));
    EXPECT_EQ(field->text(), QStringLiteral("words"));
}

} // namespace
