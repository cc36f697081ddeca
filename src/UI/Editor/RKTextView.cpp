/*
 * Gives the line edits handed to it shared editing behaviour by filtering their events, and runs
 * the Edit menu's text commands on the one that has the focus. serve() marks a field and installs
 * the filter; from then on focus and key events record the field in mField. Menu checks and
 * commands go through currentField(), which tests that record afresh, since losing the focus does
 * not clear it. Pasting by key and by menu both end in paste().
 */
#include "UI/Editor/RKTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMutex>

namespace {

QMutex gFieldEditorLock;
RKTextView *gFieldEditor = nullptr;
constexpr char kServedProperty[] = "RKFieldEditorServed";

} // namespace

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
        // The lock is released before allocate() takes it again, as a QMutex is not recursive.
        // allocate() answers null if another thread made the editor in between, so its result is
        // ignored and the pointer is read again.
        QMutexLocker locker(&gFieldEditorLock);
        if (gFieldEditor)
            return gFieldEditor;
    }
    allocate();
    QMutexLocker locker(&gFieldEditorLock);
    return gFieldEditor;
}

void RKTextView::serve(QLineEdit *field)
{
    // The property marks a field that is already served, so a second call changes nothing.
    if (!field || serves(field))
        return;
    field->setProperty(kServedProperty, true);
    field->installEventFilter(this);
    // A field that already has the focus sends no FocusIn, so it is recorded here.
    if (field->hasFocus())
        mField = field;
}

bool RKTextView::serves(const QLineEdit *field) const
{
    return field && field->property(kServedProperty).toBool();
}

QLineEdit *RKTextView::currentField() const
{
    // The pointer is null once the field is destroyed; a living field that lost the focus or was
    // hidden is turned down by the test below.
    QLineEdit *field = mField;
    return field && field->hasFocus() && field->isVisible() ? field : nullptr;
}

bool RKTextView::validateMenuItem(Command command) const
{
    // An application on which this property was never set counts as enabled.
    if (qApp && qApp->property("enabled").isValid() && !qApp->property("enabled").toBool())
        return false;
    const QLineEdit *field = currentField();
    if (!field)
        return command == Command::Other;
    const QString text = field->text();
    const qsizetype selected = field->selectedText().size();
    switch (command) {
    case Command::Undo:
        return field->isUndoAvailable();
    case Command::Redo:
        return field->isRedoAvailable();
    case Command::Cut:
    case Command::Delete:
        // Text shown masked, as in a password field, can be neither cut nor copied out.
        return !field->isReadOnly() && field->hasSelectedText() && field->echoMode() == QLineEdit::Normal;
    case Command::Copy:
        return field->hasSelectedText() && field->echoMode() == QLineEdit::Normal;
    case Command::Paste:
        return !field->isReadOnly() && !QGuiApplication::clipboard()->text().isEmpty();
    case Command::SelectAll:
        // With 3 of 5 characters selected Select All is on and Select None off; with all 5
        // selected it is the other way round. An empty field offers neither.
        return !text.isEmpty() && selected != text.size();
    case Command::SelectNone:
        return !text.isEmpty() && selected == text.size();
    case Command::Other:
        break;
    }
    return true;
}

bool RKTextView::perform(Command command)
{
    QLineEdit *field = currentField();
    if (!field)
        return false;
    switch (command) {
    case Command::Undo:
        field->undo();
        break;
    case Command::Redo:
        field->redo();
        break;
    case Command::Cut:
        field->cut();
        break;
    case Command::Copy:
        field->copy();
        break;
    case Command::Paste:
        paste();
        break;
    case Command::Delete:
        // With nothing selected del() would take the character after the cursor;
        // validateMenuItem() offers Delete only with a selection.
        field->del();
        break;
    case Command::SelectAll:
        field->selectAll();
        break;
    case Command::SelectNone:
        selectNone();
        break;
    case Command::Other:
        return false;
    }
    return true;
}

void RKTextView::selectNone()
{
    QLineEdit *field = currentField();
    if (!field || field->text().isEmpty())
        return;
    field->deselect();
}

void RKTextView::paste()
{
    QLineEdit *field = currentField();
    if (!field || field->isReadOnly())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString text = clipboard->text();
    if (text.isEmpty())
        return;
    // Carriage returns stay as they are; only line feeds join.
    const QString joined = text.split(QLatin1Char('\n')).join(QLatin1Char(' '));
    // Two lines "a" and "b" become "a b", and the clipboard, which takes ownership of the new
    // data, then holds plain text alone. Text without a line feed leaves the clipboard and its
    // other formats untouched.
    if (joined != text) {
        auto *plain = new QMimeData();
        plain->setText(joined);
        clipboard->setMimeData(plain);
    }
    field->insert(joined);
}

bool RKTextView::eventFilter(QObject *watched, QEvent *event)
{
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (!field)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        // The field being edited shows the white of the style's text fields: giving each field a palette
        // of its own would re-style item views' editors mid-edit and keep a field switched off white.
        mField = field;
        break;
    case QEvent::ShortcutOverride: {
        // The field's own keys come before the window's menu shortcuts of the same keys.
        auto *key = static_cast<QKeyEvent *>(event);
        // Once the override is accepted, Qt sends the key on as an ordinary KeyPress, which
        // reaches keyPress(), instead of firing a shortcut.
        if (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Undo) ||
            key->matches(QKeySequence::Redo) || key->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress:
        return keyPress(field, static_cast<QKeyEvent *>(event));
    default:
        break;
    }
    return false;
}

bool RKTextView::keyPress(QLineEdit *field, QKeyEvent *event)
{
    mField = field;
    if (event->key() == Qt::Key_Escape) {
        // Escape takes the edit back and ends it; the key then goes on as usual (a dialog closes).
        field->undo();
        field->selectAll();
        return false;
    }
    // A redo key other than Ctrl+Shift+Z falls through to the line edit's own handling.
    if (event->key() == Qt::Key_Z && (event->modifiers() & Qt::ControlModifier)) {
        if (event->modifiers() & Qt::ShiftModifier)
            field->redo();
        else
            field->undo();
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return true;
    }
    return false;
}
