#pragma once

#include "Engine/DrawableObjects/RKGlyphInfo.h"
#include "Engine/DrawableObjects/RKTextEditing.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <functional>
#include <limits>
#include <memory>

class QInputMethodEvent;
class QKeyEvent;

// The text being edited in place over an annotation, drawn by the canvas itself with the annotation's
// renderer, rotation and the canvas's zoom (no widget lies over the canvas: a widget can be neither rotated
// nor scaled). It keeps the string, the selection and the input method's composition; the caret, clicks
// and deletions go by whole characters as a person sees them (grapheme clusters), so a surrogate pair or
// a letter with its combining accent is never split. The canvas passes it its keys and input method
// events while an edit is under way.
class RKTextEditorView : public RKTextbox {
public:
    struct Range {
        qsizetype location = 0;
        qsizetype length = 0;
        qsizetype end() const { return location + length; }
        bool operator==(const Range &) const = default;
    };
    static constexpr qsizetype kNotFound = std::numeric_limits<qsizetype>::max();

    RKTextEditorView() = default;

    // Begins an edit of the annotation's text in a frame (document coordinates) turned by the rotation
    // (degrees about its centre); the caret goes to the end.
    void beginEditing(RKTextEditing *dataSource, const QString &text, const QRectF &frame, double rotation,
                      bool drawVerticalCenterText);
    // Ends it; answers the text to keep (after Escape: the text the edit began with).
    QString endEditing();
    bool isEditing() const { return mDataSource != nullptr; }
    // Whether anything was typed, pasted or taken out since the edit began.
    bool wasEdited() const { return mWasEdited; }
    RKTextEditing *textBoxDataSource() const { return mDataSource; }
    // Called after every change of text, selection or composition (the canvas redraws); and when the
    // person asks to end the edit (Escape).
    void setChangeHandler(std::function<void()> handler) { mChanged = std::move(handler); }
    void setFinishHandler(std::function<void()> handler) { mFinish = std::move(handler); }

    void setString(const QString &string);
    QString string() const { return mString; }
    Range selectedRange() const { return mSelectedRange; }
    void setSelectedRange(Range range);
    Range markedRange() const { return mMarkedRange; }
    bool hasMarkedText() const { return mMarkedRange.location != kNotFound; }
    QRectF frame() const { return mFrame; }
    void changeFrame(const QRectF &frame) override;
    double rotation() const { return mRotation; }
    void setRotation(double degrees) override;
    void textStyleDidChange() override { showText(); }
    // Bit 2: the box grows to the right as the text does.
    void setResizable(int mask) { mResizingMask = mask; }
    bool isHorizontallyResizable() const { return mResizingMask & 2; }
    void setMaxBounds(const QRectF &bounds) { mMaxBounds = bounds; }

    // Text input.
    void insertText(const QString &text, Range replacement = {kNotFound, 0});
    void setMarkedText(const QString &text, Range selected, Range replacement = {kNotFound, 0});
    void unmarkText();
    bool keyPressEvent(QKeyEvent *event);
    void inputMethodEvent(QInputMethodEvent *event);
    // Answers in document coordinates; the canvas maps the cursor rectangle to its own.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const;

    // Commands.
    void insertTab() { insertText(QStringLiteral("    ")); }
    void insertNewline() { insertText(QStringLiteral("\n")); }
    void deleteBackward();
    void deleteForward();
    void moveLeft();
    void moveRight();
    void moveLeftAndModifySelection();
    void moveRightAndModifySelection();
    void moveWordLeft();
    void moveWordRight();
    void moveToLeftEndOfLine();
    void moveToRightEndOfLine();
    void selectAll();
    // The Edit menu's commands on the selected text, which goes to and comes from the clipboard as plain
    // text.
    QString selectedText() const { return mString.mid(mSelectedRange.location, mSelectedRange.length); }
    void copy();
    void cut();
    void paste();
    void deleteSelection();
    // Escape: the text goes back to what it was when the edit began, and the edit ends. No step of the
    // document's history is touched.
    void cancelOperation();

    // A click (document coordinates): the caret to the nearest character boundary, or the selection
    // extended to it with Shift; a drag extends from where the press was.
    // A second click selects the word at the caret, a third its line.
    void mouseDown(QPointF point, bool extend, int clickCount = 1);
    // The word (between blanks or line breaks) or the line round the caret.
    void selectWord();
    void selectLine();
    void mouseDragged(QPointF point);
    // Whether a point (document coordinates) lies on a selected character, where a press may drag the
    // selection out; and whether it lies in the box, where a dragged text may be dropped.
    bool selectionContainsPoint(QPointF point) const;
    bool containsPoint(QPointF point) const;

    // Lays the text out with the annotation's renderer and draws it with caret and selection.
    void layOut();
    void draw(platform::GraphicsContext &context);
    // No caret at all (a picture of the text alone).
    void setCaretVisible(bool visible) { mCaretShown = visible; }
    // The blink's next drawing shows the caret in the other phase; any other drawing shows it.
    void blinkCaret()
    {
        mBlinkTick = true;
        mDrawCursor = !mDrawCursor;
    }
    // Outside the active window the selection is light grey.
    void setWindowIsKey(bool key) { mWindowIsKey = key; }
    QList<std::shared_ptr<RKGlyphInfo>> glyphDetails() const { return mGlyphDetails; }
    std::shared_ptr<RKGlyphInfo> glyphInfoForCharIndex(qsizetype index) const;
    // The record whose origin is nearest to the point (box coordinates); ties go to the later one.
    std::shared_ptr<RKGlyphInfo> glyphInfoForPoint(QPointF point) const;
    // Document coordinates to the box's own (its rotation taken off).
    QPointF boxPointFromDocument(QPointF point) const;
    QTransform boxToDocument() const;
    // Where the text draws, in document coordinates: its frame, turned (the drawing is clipped to it).
    QRectF drawnRect() const { return boxToDocument().mapRect(mFrame.normalized()); }

    // Character boundaries as a person sees them.
    qsizetype previousBoundary(qsizetype index) const;
    qsizetype nextBoundary(qsizetype index) const;
    qsizetype snappedToBoundary(qsizetype index) const;

private:
    void replaceCharacters(Range range, const QString &text);
    void deleteCharactersInRange(Range range);
    void showText();
    void renderHorizontalText();
    qsizetype hitBackward(qsizetype index, bool newlinesOnly) const;
    qsizetype hitForward(qsizetype index, bool newlinesOnly) const;
    // From the blank (or line break) before the caret to the one after it.
    void selectAroundCaret(bool newlinesOnly);
    void renderInto(const std::shared_ptr<RKTextRenderer> &renderer);

    RKTextEditing *mDataSource = nullptr;
    QString mString;
    QString mStringAtBeginning;
    Range mSelectedRange;
    Range mMarkedRange{kNotFound, 0};
    qsizetype mDragAnchor = 0;
    QRectF mFrame;
    QRectF mMaxBounds;
    double mRotation = 0.0;
    int mResizingMask = 0;
    bool mDrawVerticalCenterText = false;
    bool mDrawCursor = true;
    bool mCaretShown = true;
    bool mBlinkTick = false;
    bool mWindowIsKey = true;
    bool mCancelled = false;
    bool mWasEdited = false;
    QList<std::shared_ptr<RKGlyphInfo>> mGlyphDetails;
    QList<platform::BezierPath> mTextPaths;
    std::function<void()> mChanged;
    std::function<void()> mFinish;
};
