#include "UI/Editor/RKTextView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMutex>
#include <QPalette>

namespace {

QMutex gFieldEditorLock;
RKTextView *gFieldEditor = nullptr;

} // namespace

RKTextView::RKTextView()
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

RKTextView *RKTextView::allocate()
{
    QMutexLocker locker(&gFieldEditorLock);
    if (gFieldEditor)
        return nullptr;
    gFieldEditor = new RKTextView();
    return gFieldEditor;
}

RKTextView *RKTextView::fieldEditor()
{
    {
        QMutexLocker locker(&gFieldEditorLock);
        if (gFieldEditor)
            return gFieldEditor;
    }
    allocate();
    QMutexLocker locker(&gFieldEditorLock);
    return gFieldEditor;
}

bool RKTextView::validateMenuItem(Command command) const
{
    const QString text = toPlainText();
    const QTextCursor cursor = textCursor();
    const qsizetype selected = cursor.selectionEnd() - cursor.selectionStart();
    switch (command) {
    case Command::SelectAll:
        return !text.isEmpty() && selected != text.size();
    case Command::SelectNone:
        return !text.isEmpty() && selected == text.size();
    case Command::Other:
        break;
    }
    return true;
}

void RKTextView::selectNone()
{
    if (toPlainText().isEmpty())
        return;
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
}

void RKTextView::paste()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString text = clipboard->text();
    if (text.isEmpty())
        return;
    // Carriage returns stay as they are; only line feeds join.
    const QString joined = text.split(QLatin1Char('\n')).join(QLatin1Char(' '));
    auto *plain = new QMimeData();
    plain->setText(joined);
    clipboard->setMimeData(plain);
    QPlainTextEdit::paste();
}

void RKTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape takes the edit back and leaves the field for the control it edits.
        undo();
        if (QWidget *control = parentWidget())
            control->setFocus(Qt::OtherFocusReason);
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Z && (event->modifiers() & Qt::ControlModifier)) {
        // The standard handling would undo a second time, so the key ends here.
        if (event->modifiers() & Qt::ShiftModifier)
            redo();
        else
            undo();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void RKTextView::focusInEvent(QFocusEvent *event)
{
    QPalette white = palette();
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);
    QPlainTextEdit::focusInEvent(event);
}
