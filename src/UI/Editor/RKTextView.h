#pragma once

#include <QPlainTextEdit>

// The one field editor the main window hands its text fields: pasted text becomes one line, Escape takes
// the edit back and leaves the field, Ctrl+Z and Ctrl+Shift+Z undo and redo inside it, and Select All and
// Select None are offered only when they would change the selection.
class RKTextView : public QPlainTextEdit {
    Q_OBJECT

public:
    // The shared editor, made on the first call (main thread: it is a widget) and kept for the process.
    static RKTextView *fieldEditor();
    // Makes the shared editor when there is none yet; once it exists, answers none.
    static RKTextView *allocate();
    // A copy of the editor is the editor itself.
    RKTextView *copy() { return this; }

    // The menu commands it validates; any other command gets the standard answer (enabled).
    enum class Command { SelectAll, SelectNone, Other };
    bool validateMenuItem(Command command) const;
    void selectNone();
    // Pastes the clipboard's text as one line: each line feed becomes a blank, and the clipboard keeps
    // the joined text.
    void paste();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    RKTextView();
};
