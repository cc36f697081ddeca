#pragma once

#include <QRectF>
#include <QTextEdit>
#include <cstdint>
#include <functional>

class RKTextEditing;

// A text box with fonts per character, on Qt's rich text editor, for places that want a whole text view
// instead of the canvas's own text editing: bold, italic and underline by their keys, the font chooser
// by Ctrl+T, a thin grey frame, and Escape undoing the last change and ending the in-place edit.
class RKTextField : public QTextEdit {
    Q_OBJECT

public:
    // Font traits setTrait toggles.
    enum Trait : int32_t { kItalicTrait = 1, kBoldTrait = 2 };
    // Bits of setResizable.
    enum ResizingMask : int32_t { kVerticallyResizable = 1, kHorizontallyResizable = 2 };

    explicit RKTextField(QWidget *parent = nullptr);

    // A new text with no formatting of the old.
    void setString(const QString &string);
    QString string() const;

    // Toggles the trait on the selection, or for what is typed next when nothing is selected.
    void setTrait(int32_t trait);
    void showOrHideFontPanel();
    bool usesFontPanel() const { return true; }
    bool shouldChangeTextInRange(int, int, const QString &) const { return true; }

    void setResizable(int32_t mask) { mResizingMask = mask; }
    bool isResizable() const
    {
        return (mResizingMask & (kVerticallyResizable | kHorizontallyResizable)) != 0;
    }
    bool isHorizontallyResizable() const { return (mResizingMask & kHorizontallyResizable) != 0; }
    bool isVerticallyResizable() const { return (mResizingMask & kVerticallyResizable) != 0; }
    void setTextProperties(const QVariantMap &) {}
    void setMaxBounds(const QRectF &bounds) { mMaxBounds = bounds; }
    QRectF maxBounds() const { return mMaxBounds; }
    void setBorder(bool border);
    bool border() const { return mShouldSetBorder; }
    void setTextBoxDelegate(RKTextEditing *delegate) { mTextBoxDelegate = delegate; }
    RKTextEditing *textBoxDelegate() const { return mTextBoxDelegate; }
    // How Escape ends the in-place edit: the canvas's finishEditing.
    void setFinishEditing(std::function<void()> finish) { mFinishEditing = std::move(finish); }

    // The font chooser Ctrl+T shows; made on first use.
    QWidget *fontPanel() const { return mFontPanel; }

    static const QColor kFrameColour;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QTextCharFormat formatOfSelectionOrTyping() const;

    QRectF mMaxBounds;
    int32_t mResizingMask = 0;
    bool mShouldSetBorder = false;
    RKTextEditing *mTextBoxDelegate = nullptr;
    std::function<void()> mFinishEditing;
    QWidget *mFontPanel = nullptr;
};
