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
        editor = RKTextView::fieldEditor();
        // The field the editor works for, in a window.
        field = new QWidget(&window);
        field->setFocusPolicy(Qt::StrongFocus);
        editor->setParent(field);
        window.show();
        QCoreApplication::processEvents();
        editor->setPlainText(QString());
        editor->document()->clearUndoRedoStacks();
        editor->setFocus();
    }
    void TearDown() override { editor->setParent(nullptr); }
    void type(const QString &text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(editor, &press);
        }
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(editor, &press);
    }

    QWidget window;
    QWidget *field = nullptr;
    RKTextView *editor = nullptr;
};

TEST_F(RKTextViewTest, OneEditorServesTheWholeProgram)
{
    EXPECT_EQ(RKTextView::fieldEditor(), editor);
    EXPECT_EQ(RKTextView::allocate(), nullptr);
    EXPECT_EQ(editor->copy(), editor);
}

TEST_F(RKTextViewTest, PastedLinesBecomeOneLineAndTheClipboardKeepsIt)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("first\nsecond\nthird"));
    type(QStringLiteral(">"));
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral(">first second third"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first second third"));
    // An empty clipboard pastes nothing.
    QGuiApplication::clipboard()->clear();
    editor->paste();
    EXPECT_EQ(editor->toPlainText(), QStringLiteral(">first second third"));
}

TEST_F(RKTextViewTest, EscapeTakesTheEditBackAndLeavesTheField)
{
    editor->setPlainText(QStringLiteral("Before"));
    editor->moveCursor(QTextCursor::End);
    type(QStringLiteral(" and after"));
    ASSERT_EQ(editor->toPlainText(), QStringLiteral("Before and after"));
    key(Qt::Key_Escape);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Before"));
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(RKTextViewTest, UndoAndRedoKeysWorkInsideTheField)
{
    type(QStringLiteral("typed"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->toPlainText(), QString());
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("typed"));
}

TEST_F(RKTextViewTest, SelectAllAndSelectNoneAreOfferedOnlyWhenTheyChangeTheSelection)
{
    struct Case {
        const char *what;
        QString text;
        bool selectAll; // the whole text selected first
        bool allEnabled;
        bool noneEnabled;
    };
    const Case cases[] = {
        {"empty", QString(), false, false, false},
        {"nothing selected", QStringLiteral("words"), false, true, false},
        {"everything selected", QStringLiteral("words"), true, false, true},
    };
    for (const Case &c : cases) {
        editor->setPlainText(c.text);
        if (c.selectAll)
            editor->selectAll();
        EXPECT_EQ(editor->validateMenuItem(RKTextView::Command::SelectAll), c.allEnabled) << c.what;
        EXPECT_EQ(editor->validateMenuItem(RKTextView::Command::SelectNone), c.noneEnabled) << c.what;
        EXPECT_TRUE(editor->validateMenuItem(RKTextView::Command::Other)) << c.what;
    }
    editor->selectNone();
    EXPECT_FALSE(editor->textCursor().hasSelection());
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("words"));
}

} // namespace
