#pragma once

#include <QPlainTextEdit>

class RKInfoController;

// The info panel's description: a text edit that, while it cannot be edited and holds no text, draws the
// panel's placeholder of the moment ("Multiple Values" for several documents, "No Selection" otherwise,
// nothing for a document of a trash that holds documents).
class RKInfoTextViewWithPlaceHolder : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit RKInfoTextViewWithPlaceHolder(QWidget *parent = nullptr);

    // Asked which placeholder to draw; not owned.
    void setDelegate(const RKInfoController *delegate) { mDelegate = delegate; }
    // Editable: typed into and selectable; otherwise neither, and the placeholder face is shown.
    void setEditable(bool editable);
    bool isEditable() const { return !isReadOnly(); }
    // The view shows its non-editable face (a placeholder or nothing) rather than text being edited.
    bool isPlaceholderDrawn() const { return mPlaceHolderIsDrawn; }
    // The placeholder drawn now; empty when none.
    QString placeholderShown() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    const RKInfoController *mDelegate = nullptr;
    bool mPlaceHolderIsDrawn = false;
};
