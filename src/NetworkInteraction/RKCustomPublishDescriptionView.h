#pragma once

#include <QPlainTextEdit>

// The description field of a publish sheet: redrawn when it takes or leaves the keyboard, so its frame
// follows the focus at once.
class RKCustomPublishDescriptionView : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QPlainTextEdit::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QPlainTextEdit::focusOutEvent(event);
        update();
    }
};
