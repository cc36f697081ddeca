#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QLineEdit;

// The one field editor the main window hands its text fields (every line edit but a token field): pasted
// text becomes one line, Escape takes the edit back and ends the edit, Ctrl+Z and Ctrl+Shift+Z undo and
// redo inside the field, and Select All and Select None are offered only when they would change the
// selection. It serves whichever of its fields has the keys; while one has, the Edit menu's text commands
// act on that field rather than on the document behind it.
class RKTextView : public QObject {
    Q_OBJECT

public:
    // The shared editor, made on the first call and kept for the process.
    static RKTextView *fieldEditor();
    // Makes the shared editor when there is none yet; once it exists, answers none.
    static RKTextView *allocate();
    // A copy of the editor is the editor itself.
    RKTextView *copy() { return this; }

    // From now on the editor serves this field while it has the keys.
    void serve(QLineEdit *field);
    bool serves(const QLineEdit *field) const;
    // The served field that has the keys now, if any.
    QLineEdit *currentField() const;

    // The menu commands it answers for its field; any other command gets the standard answer (enabled).
    enum class Command { Undo, Redo, Cut, Copy, Paste, Delete, SelectAll, SelectNone, Other };
    bool validateMenuItem(Command command) const;
    // Runs a command on the current field; false when no field has the keys.
    bool perform(Command command);
    void selectNone();
    // Pastes the clipboard's text as one line: each line feed becomes a blank, and the clipboard keeps
    // the joined text.
    void paste();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RKTextView() = default;
    bool keyPress(QLineEdit *field, QKeyEvent *event);

    QPointer<QLineEdit> mField;
};
