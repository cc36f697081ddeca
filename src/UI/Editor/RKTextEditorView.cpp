/*
 * Edits a piece of text in place: keys, input-method events and pointer positions become changes
 * to one string, its selection and its composition (marked) range. beginEditing takes the data
 * source whose renderer does the layout; endEditing drops it and returns the text to keep. Edits
 * usually go through replaceCharacters, then set the selection, and finish in showText, which lays
 * the text out and tells the owner. That layout fills mGlyphDetails and mTextPaths, which
 * hit-testing and drawing read. Positions are UTF-16 indices into mString. Layout works in an
 * unrotated box with y up, and boxToDocument turns it for drawing and pointer input.
 */
#include "UI/Editor/RKTextEditorView.h"

#include "Engine/DrawableObjects/RKTextAttributes.h"
#include "Engine/DrawableObjects/RKTextRenderer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

using platform::BezierPath;

// Starts a session. The data source, frame and rotation must be stored before setString, because
// that call already runs a layout with them.
void RKTextEditorView::beginEditing(RKTextEditing *dataSource, const QString &text, const QRectF &frame,
                                    double rotation, bool drawVerticalCenterText)
{
    mDataSource = dataSource;
    mFrame = frame;
    mRotation = rotation;
    mDrawVerticalCenterText = drawVerticalCenterText;
    mStringAtBeginning = text;
    mCancelled = false;
    mWasEdited = false;
    // Clearing the glyphs and the string defeats the early return in setString, so that the new
    // session gets a layout even when its text equals the old one or is empty.
    mGlyphDetails.clear();
    mTextPaths.clear();
    mString.clear();
    setString(text);
}

QString RKTextEditorView::endEditing()
{
    // Taken before the state is cleared. A cancelled session gives back the text it began with,
    // whatever was typed since.
    const QString kept = mCancelled ? mStringAtBeginning : mString;
    mDataSource = nullptr;
    mString.clear();
    mSelectedRange = {};
    mMarkedRange = {kNotFound, 0};
    mGlyphDetails.clear();
    mTextPaths.clear();
    return kept;
}

// Replaces the whole text, puts the caret at its end and drops any composition. It leaves
// mWasEdited alone, since text set from outside doesn't count as the user's edit.
void RKTextEditorView::setString(const QString &string)
{
    // The same text is skipped only once it has glyphs; a string that has not been laid out still
    // goes through showText.
    if (string == mString && !mGlyphDetails.isEmpty())
        return;
    mString = string;
    mSelectedRange = {mString.size(), 0};
    mDragAnchor = mString.size();
    mMarkedRange = {kNotFound, 0};
    showText();
}

// Clamps the range to the text and moves both ends back to grapheme boundaries. With a two-unit
// emoji at the start, {1, 1} becomes {0, 2}, while {0, 1} shrinks to the caret {0, 0}. The drag
// anchor stays where it was, which mouseDragged relies on.
void RKTextEditorView::setSelectedRange(Range range)
{
    const qsizetype start = snappedToBoundary(std::clamp<qsizetype>(range.location, 0, mString.size()));
    // The lower limit is the already snapped start, so the length can't turn negative.
    const qsizetype end = snappedToBoundary(std::clamp<qsizetype>(range.end(), start, mString.size()));
    mSelectedRange = {start, end - start};
    showText();
}

void RKTextEditorView::changeFrame(const QRectF &frame)
{
    mFrame = frame;
    showText();
}

// Needs no new layout, because the text is laid out in the unrotated box and turned when drawn; a
// repaint through the callback is enough.
void RKTextEditorView::setRotation(double degrees)
{
    mRotation = degrees;
    if (mChanged)
        mChanged();
}

// Character boundaries.

qsizetype RKTextEditorView::previousBoundary(qsizetype index) const
{
    if (index <= 0)
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, mString);
    finder.setPosition(std::min(index, mString.size()));
    const qsizetype previous = finder.toPreviousBoundary();
    // The finder answers -1 when it has no boundary to go to, which is mapped to the start of the
    // text.
    return previous < 0 ? 0 : previous;
}

qsizetype RKTextEditorView::nextBoundary(qsizetype index) const
{
    if (index >= mString.size())
        return mString.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, mString);
    finder.setPosition(std::max<qsizetype>(index, 0));
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? mString.size() : next;
}

// An index inside a grapheme cluster goes back to the cluster's start, so a caret can't land
// between a letter and its combining accent.
qsizetype RKTextEditorView::snappedToBoundary(qsizetype index) const
{
    index = std::clamp<qsizetype>(index, 0, mString.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, mString);
    finder.setPosition(index);
    return finder.isAtBoundary() ? index : previousBoundary(index);
}

// Text input.

void RKTextEditorView::replaceCharacters(Range range, const QString &text)
{
    // Callers may pass a range that runs past the text; both parts are cut to fit. This changes
    // the string alone: the caller has to correct the selection and the marked range and then call
    // showText, or the indices and glyphs stay those of the old text.
    range.location = std::clamp<qsizetype>(range.location, 0, mString.size());
    range.length = std::clamp<qsizetype>(range.length, 0, mString.size() - range.location);
    mString.replace(range.location, range.length, text);
    mWasEdited = true;
}

// With kNotFound as the replacement's location, the text takes the place of the composition if
// there is one, otherwise of the selection. Whatever it replaces, the composition ends here.
void RKTextEditorView::insertText(const QString &text, Range replacement)
{
    Range range = replacement;
    if (range.location == kNotFound)
        range = hasMarkedText() ? mMarkedRange : mSelectedRange;
    replaceCharacters(range, text);
    // The caret goes after the inserted text: typing "xy" over {3, 2} leaves it at 5.
    const qsizetype caret = std::min(std::min(range.location, mString.size()) + text.size(), mString.size());
    mSelectedRange = {caret, 0};
    mDragAnchor = caret;
    mMarkedRange = {kNotFound, 0};
    showText();
}

// Shows text that is still being composed. It goes into mString itself and is tracked by
// mMarkedRange, so the next call replaces it. With the caret at 2 in "abcd", "ka" gives "abkacd"
// and the range {2, 2}; "kan" then gives "abkancd" and {2, 3}. Empty text removes the composition.
void RKTextEditorView::setMarkedText(const QString &text, Range selected, Range replacement)
{
    Range target = replacement;
    if (target.location == kNotFound)
        target = hasMarkedText() ? mMarkedRange : mSelectedRange;
    target.location = std::clamp<qsizetype>(target.location, 0, mString.size());
    if (!text.isEmpty()) {
        replaceCharacters(target, text);
        mMarkedRange = {target.location, text.size()};
    } else {
        replaceCharacters(target, QString());
        mMarkedRange = {kNotFound, 0};
    }
    // The selection handed in counts from the start of the composed text, hence the shift by
    // target.location.
    const qsizetype caret = std::clamp<qsizetype>(target.location + selected.location, 0, mString.size());
    mSelectedRange = {caret, std::clamp<qsizetype>(selected.length, 0, mString.size() - caret)};
    showText();
}

// Accepts the composed text as it stands: the characters stay in mString and merely stop being
// replaceable by the next composition step.
void RKTextEditorView::unmarkText()
{
    mMarkedRange = {kNotFound, 0};
}

// Removes a range and keeps the composition range on the characters that survive. For a
// composition {4, 3} and a deletion {2, 3}, the overlap is min(5, 7) - max(2, 4) = 1, so two
// characters remain and now start at 2, giving {2, 2}. A deletion wholly behind the composition
// leaves its range unchanged.
void RKTextEditorView::deleteCharactersInRange(Range range)
{
    const qsizetype p = range.location;
    const qsizetype q = range.length;
    if (hasMarkedText()) {
        qsizetype m = mMarkedRange.location;
        qsizetype k = mMarkedRange.length;
        if (p + q <= m) {
            m -= q;
        } else if (p < m + k) {
            // The composition loses what the deletion takes of it and starts where the deletion does only
            // when the deletion began before it.
            const qsizetype overlap = std::min(p + q, m + k) - std::max(p, m);
            k -= overlap;
            m = std::min(m, p);
        }
        // A composition that lost all its characters is reset to kNotFound rather than kept with
        // zero length.
        mMarkedRange = k > 0 ? Range{m, k} : Range{kNotFound, 0};
    }
    replaceCharacters(range, QString());
    mSelectedRange = {std::min(p, mString.size()), 0};
    mDragAnchor = mSelectedRange.location;
    showText();
}

// A selection is removed as a whole; a bare caret removes the grapheme before it, which may be
// several UTF-16 units. At the start of the text nothing happens.
void RKTextEditorView::deleteBackward()
{
    if (mSelectedRange.length > 0) {
        deleteCharactersInRange(mSelectedRange);
        return;
    }
    const qsizetype caret = mSelectedRange.location;
    if (caret == 0)
        return;
    const qsizetype start = previousBoundary(caret);
    deleteCharactersInRange({start, caret - start});
}

void RKTextEditorView::deleteForward()
{
    if (mSelectedRange.length > 0) {
        deleteCharactersInRange(mSelectedRange);
        return;
    }
    const qsizetype caret = mSelectedRange.location;
    if (caret >= mString.size())
        return;
    deleteCharactersInRange({caret, nextBoundary(caret) - caret});
}

void RKTextEditorView::moveLeft()
{
    if (mSelectedRange.location != 0)
        setSelectedRange({previousBoundary(mSelectedRange.location), 0});
}

void RKTextEditorView::moveRight()
{
    if (mSelectedRange.location < mString.size())
        setSelectedRange({nextBoundary(mSelectedRange.location), 0});
}

void RKTextEditorView::moveLeftAndModifySelection()
{
    if (mSelectedRange.location == 0)
        return;
    const qsizetype start = previousBoundary(mSelectedRange.location);
    setSelectedRange({start, mSelectedRange.end() - start});
}

void RKTextEditorView::moveRightAndModifySelection()
{
    if (mSelectedRange.end() < mString.size())
        setSelectedRange(
            {mSelectedRange.location, nextBoundary(mSelectedRange.end()) - mSelectedRange.location});
}

// Finds where the word or line around the index starts: the position just after the nearest
// separator before it, or 0 when the search finds none. In "one two three", index 9 meets the
// space at 7 and gives 8.
qsizetype RKTextEditorView::hitBackward(qsizetype index, bool newlinesOnly) const
{
    const auto inSet = [&](QChar c) { return newlinesOnly ? c == u'\n' : (c.isSpace() || c == u'\n'); };
    for (qsizetype j = index > 0 ? index - 1 : 0; j > 0; --j)
        if (inSet(mString.at(j)))
            return j + 1;
    return 0;
}

// Finds the next separator after the index and returns its own position, or the text's end. The
// search starts at index + 1, so a caret standing on a separator gets past it: in "one two three",
// 3 leads to 7.
qsizetype RKTextEditorView::hitForward(qsizetype index, bool newlinesOnly) const
{
    const auto inSet = [&](QChar c) { return newlinesOnly ? c == u'\n' : (c.isSpace() || c == u'\n'); };
    for (qsizetype j = index + 1; j < mString.size(); ++j)
        if (inSet(mString.at(j)))
            return j;
    return mString.size();
}

void RKTextEditorView::moveWordLeft()
{
    if (hasMarkedText())
        return;
    const qsizetype hit = hitBackward(mSelectedRange.location, false);
    // The step back by one puts the caret before the separator. In "one two three" it goes from 9
    // to 7 and then to 3; without the step, a caret at 8 would find the same space again and stay
    // at 8.
    setSelectedRange({hit > 0 ? hit - 1 : 0, 0});
}

void RKTextEditorView::moveWordRight()
{
    if (hasMarkedText())
        return;
    setSelectedRange({hitForward(mSelectedRange.end(), false), 0});
}

void RKTextEditorView::moveToLeftEndOfLine()
{
    if (hasMarkedText())
        return;
    const qsizetype hit = hitBackward(mSelectedRange.location, true);
    setSelectedRange({hit > 0 ? hit - 1 : 0, 0});
}

void RKTextEditorView::moveToRightEndOfLine()
{
    if (hasMarkedText())
        return;
    setSelectedRange({hitForward(mSelectedRange.end(), true), 0});
}

void RKTextEditorView::selectAll()
{
    setSelectedRange({0, mString.size()});
}

// With nothing selected the clipboard keeps its present content.
void RKTextEditorView::copy()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard(); clipboard && mSelectedRange.length > 0)
        clipboard->setText(selectedText());
}

void RKTextEditorView::cut()
{
    if (mSelectedRange.length == 0)
        return;
    // Copying has to come first, since the deletion empties the selection that copy reads.
    copy();
    deleteCharactersInRange(mSelectedRange);
}

void RKTextEditorView::paste()
{
    // An empty clipboard leaves the selection untouched instead of deleting it. The selection is
    // passed explicitly, so the paste replaces it even while a composition is open.
    if (QClipboard *clipboard = QGuiApplication::clipboard(); clipboard && !clipboard->text().isEmpty())
        insertText(clipboard->text(), mSelectedRange);
}

void RKTextEditorView::deleteSelection()
{
    if (mSelectedRange.length > 0)
        deleteCharactersInRange(mSelectedRange);
}

// The flag is set before the callback runs, so that an endEditing reached from it already returns
// the starting text.
void RKTextEditorView::cancelOperation()
{
    mCancelled = true;
    if (mFinish)
        mFinish();
}

// Returns true when the key was used up, also when its command had nothing to do, such as a move
// at the text's edge. False leaves the event to the caller.
bool RKTextEditorView::keyPressEvent(QKeyEvent *event)
{
    if (!isEditing())
        return false;
    struct Binding {
        QKeySequence::StandardKey key;
        void (RKTextEditorView::*command)();
    };
    static const Binding bindings[] = {
        {QKeySequence::MoveToPreviousChar, &RKTextEditorView::moveLeft},
        {QKeySequence::MoveToNextChar, &RKTextEditorView::moveRight},
        {QKeySequence::SelectPreviousChar, &RKTextEditorView::moveLeftAndModifySelection},
        {QKeySequence::SelectNextChar, &RKTextEditorView::moveRightAndModifySelection},
        {QKeySequence::MoveToPreviousWord, &RKTextEditorView::moveWordLeft},
        {QKeySequence::MoveToNextWord, &RKTextEditorView::moveWordRight},
        {QKeySequence::MoveToStartOfLine, &RKTextEditorView::moveToLeftEndOfLine},
        {QKeySequence::MoveToEndOfLine, &RKTextEditorView::moveToRightEndOfLine},
        {QKeySequence::SelectAll, &RKTextEditorView::selectAll},
        {QKeySequence::Delete, &RKTextEditorView::deleteForward},
        {QKeySequence::Cancel, &RKTextEditorView::cancelOperation},
    };
    // Platform shortcuts are tried before plain keys and typed text, so a key that is bound to a
    // command isn't also inserted.
    for (const Binding &binding : bindings)
        if (event->matches(binding.key)) {
            (this->*binding.command)();
            return true;
        }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return true;
    }
    if (event->matches(QKeySequence::Cut)) {
        cut();
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
        deleteBackward();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        insertNewline();
        return true;
    case Qt::Key_Tab:
        insertTab();
        return true;
    default:
        break;
    }
    // What remains is ordinary typing. Control and Meta combinations and control characters are
    // turned away. The test runs per UTF-16 unit, and surrogates pass it, so an emoji can be
    // typed.
    const QString text = event->text();
    if (!text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) &&
        std::all_of(text.begin(), text.end(),
                    [](QChar c) { return !c.isNonCharacter() && c.category() != QChar::Other_Control; })) {
        insertText(text);
        return true;
    }
    return false;
}

// Handles one input-method step in a fixed order: first the committed text, which ends the running
// composition, then the new preedit text at the resulting caret.
void RKTextEditorView::inputMethodEvent(QInputMethodEvent *event)
{
    if (!isEditing())
        return;
    // The caret for the input method is where the composition starts, as the composed characters
    // in mString are not part of the text it counts by.
    const qsizetype caret = hasMarkedText() ? mMarkedRange.location : mSelectedRange.location;
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        Range range{kNotFound, 0};
        if (event->replacementLength() > 0 || event->replacementStart() != 0) {
            // The replacement is relative to the caret, over the text without the composition.
            if (hasMarkedText()) {
                // The composition must be out of the string before the offset is applied. With
                // "abc", a composition at 3, a replacement start of -1 and a length of 1, the
                // range becomes {2, 1} and covers the "c".
                replaceCharacters(mMarkedRange, QString());
                mMarkedRange = {kNotFound, 0};
            }
            range = {std::clamp<qsizetype>(caret + event->replacementStart(), 0, mString.size()),
                     event->replacementLength()};
        }
        insertText(event->commitString(), range);
    }
    const QString preedit = event->preeditString();
    // An empty preedit still goes through while a composition is open, because that is how it gets
    // removed when the input method abandons it.
    if (!preedit.isEmpty() || hasMarkedText()) {
        qsizetype cursor = preedit.size();
        for (const QInputMethodEvent::Attribute &attribute : event->attributes())
            if (attribute.type == QInputMethodEvent::Cursor)
                cursor = std::clamp<qsizetype>(attribute.start, 0, preedit.size());
        setMarkedText(preedit, {cursor, 0});
    }
}

QVariant RKTextEditorView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return isEditing();
    case Qt::ImCursorRectangle: {
        const std::shared_ptr<RKGlyphInfo> info = glyphInfoForCharIndex(mSelectedRange.location);
        // Without a glyph at the caret, the input method gets a small rectangle at the frame's
        // corner to place its window by.
        if (!info)
            return QRectF(mFrame.topLeft(), QSizeF(1, 1));
        QTransform turn;
        turn.translate(info->glyphRect().x(), info->glyphRect().y());
        turn.rotateRadians(info->angle());
        turn.translate(-info->glyphRect().x(), -info->glyphRect().y());
        const QRectF caret(info->glyphRect().topLeft(), QSizeF(1, std::max(1.0, info->glyphRect().height())));
        // In Qt the left factor applies first: the caret is turned about its glyph's origin, then
        // with the whole box. mapRect gives the upright rectangle around the result.
        return (turn * boxToDocument()).mapRect(caret);
    }
    case Qt::ImCursorPosition:
        return qlonglong(mSelectedRange.location);
    case Qt::ImAnchorPosition:
        return qlonglong(mSelectedRange.location);
    case Qt::ImSurroundingText:
        return mString;
    case Qt::ImCurrentSelection:
        return mString.mid(mSelectedRange.location, mSelectedRange.length);
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return {};
    }
}

// Mouse.

QTransform RKTextEditorView::boxToDocument() const
{
    // Each Qt call acts on points before the calls above it, so a point is moved to the centre,
    // turned and moved back. With the centre at (50, 50) and 90 degrees, (60, 50) maps to (50,
    // 60).
    const QPointF centre = mFrame.center();
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.rotate(mRotation);
    transform.translate(-centre.x(), -centre.y());
    return transform;
}

QPointF RKTextEditorView::boxPointFromDocument(QPointF point) const
{
    return boxToDocument().inverted().map(point);
}

// Puts the caret at the glyph nearest to the press and makes it the anchor for later drags. With
// extend set, the old anchor stays and the selection reaches from it to the point.
void RKTextEditorView::mouseDown(QPointF point, bool extend, int clickCount)
{
    const std::shared_ptr<RKGlyphInfo> info = glyphInfoForPoint(boxPointFromDocument(point));
    if (!info)
        return;
    const qsizetype index = snappedToBoundary(qsizetype(info->charIndex()));
    if (extend) {
        mouseDragged(point);
        return;
    }
    // Ends the composition first, because selectWord and selectLine do nothing while one is open.
    // They also read the caret, so it is set before they run.
    unmarkText();
    mDragAnchor = index;
    setSelectedRange({index, 0});
    if (clickCount == 2)
        selectWord();
    else if (clickCount > 2)
        selectLine();
}

void RKTextEditorView::selectWord()
{
    selectAroundCaret(false);
}

void RKTextEditorView::selectLine()
{
    selectAroundCaret(true);
}

void RKTextEditorView::selectAroundCaret(bool newlinesOnly)
{
    if (hasMarkedText())
        return;
    const qsizetype start = hitBackward(mSelectedRange.location, newlinesOnly);
    const qsizetype end = hitForward(mSelectedRange.location, newlinesOnly);
    setSelectedRange({start, std::max<qsizetype>(0, end - start)});
}

void RKTextEditorView::mouseDragged(QPointF point)
{
    const std::shared_ptr<RKGlyphInfo> info = glyphInfoForPoint(boxPointFromDocument(point));
    // With no glyphs the drag counts as reaching index 0. For an anchor of 5 and an index of 2,
    // the selection is {2, 3}.
    const qsizetype index = info ? snappedToBoundary(qsizetype(info->charIndex())) : 0;
    // The selection runs from where the press was, whichever way the drag goes.
    setSelectedRange({std::min(mDragAnchor, index), std::abs(index - mDragAnchor)});
}

bool RKTextEditorView::selectionContainsPoint(QPointF point) const
{
    if (mSelectedRange.length == 0)
        return false;
    const QPointF inBox = boxPointFromDocument(point);
    for (const std::shared_ptr<RKGlyphInfo> &info : mGlyphDetails) {
        const qsizetype index = qsizetype(info->charIndex());
        if (index < mSelectedRange.location || index >= mSelectedRange.end())
            continue;
        // A glyph on a curve is turned about its origin.
        const QRectF rect = info->glyphRect();
        QTransform turn;
        turn.translate(rect.x(), rect.y());
        turn.rotateRadians(info->angle());
        turn.translate(-rect.x(), -rect.y());
        // A turned rectangle is no longer upright, so the point is tested against its polygon; a
        // bounding box would also accept points beside the glyph.
        if (turn.map(QPolygonF(rect)).containsPoint(inBox, Qt::OddEvenFill))
            return true;
    }
    return false;
}

bool RKTextEditorView::containsPoint(QPointF point) const
{
    return isEditing() && mFrame.normalized().contains(boxPointFromDocument(point));
}

// Layout and drawing.

std::shared_ptr<RKGlyphInfo> RKTextEditorView::glyphInfoForCharIndex(qsizetype index) const
{
    if (mGlyphDetails.isEmpty() || index < 0)
        return nullptr;
    // The last glyph is tried first, which answers a caret at the end of the text without a search
    // and lets that glyph win over an earlier one with the same index.
    if (mGlyphDetails.last()->charIndex() == uint64_t(index))
        return mGlyphDetails.last();
    for (const std::shared_ptr<RKGlyphInfo> &info : mGlyphDetails)
        if (info->charIndex() == uint64_t(index))
            return info;
    return nullptr;
}

// Picks the glyph whose rectangle's top-left corner is nearest, so a point far outside the text
// still finds one. Squared distances are enough for comparing, and on a tie the later glyph wins.
std::shared_ptr<RKGlyphInfo> RKTextEditorView::glyphInfoForPoint(QPointF point) const
{
    if (mTextPaths.isEmpty())
        return nullptr;
    std::shared_ptr<RKGlyphInfo> nearest;
    double best = std::numeric_limits<double>::max();
    for (const std::shared_ptr<RKGlyphInfo> &info : mGlyphDetails) {
        const QPointF d = info->glyphRect().topLeft() - point;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (distance <= best) {
            best = distance;
            nearest = info;
        }
    }
    return nearest;
}

void RKTextEditorView::renderInto(const std::shared_ptr<RKTextRenderer> &renderer)
{
    renderer->setString(mString);
    renderer->setEditing(true);
    renderer->setCursorGlyphInfo(glyphInfoForCharIndex(mSelectedRange.location));
    renderer->setKeySelectionGlyphInfos(std::nullopt);
    if (mDrawVerticalCenterText)
        renderer->renderVerticalCenterText();
    else
        renderer->render();
    // Kept for hit-testing and for the caret. They describe the box just rendered, so a changed
    // box or string needs another pass.
    mTextPaths = renderer->textPaths();
    mGlyphDetails = renderer->glyphDetails();
}

void RKTextEditorView::layOut()
{
    const std::shared_ptr<RKTextRenderer> renderer = mDataSource ? mDataSource->textRenderer() : nullptr;
    if (!renderer)
        return;
    renderer->setBounds(mFrame);
    renderer->setMaxBounds(mFrame);
    renderInto(renderer);
}

// Fits the frame to the text in two passes: a layout in the largest permitted box to measure the
// glyphs, then, once the frame is set, a layout in the frame itself.
void RKTextEditorView::renderHorizontalText()
{
    const std::shared_ptr<RKTextRenderer> renderer = mDataSource ? mDataSource->textRenderer() : nullptr;
    if (!renderer)
        return;
    // Laid out in the largest box the text may take, from the box's top-left corner.
    const QSizeF limit = mMaxBounds.isEmpty() ? QSizeF(100000, 100000) : mMaxBounds.size();
    // The upper edge is held: a frame with y 100 and height 40 and a limit of 300 give y = -160,
    // and the top is still at 140.
    const QRectF layoutBox(mFrame.x(), mFrame.y() + mFrame.height() - limit.height(), limit.width(),
                           limit.height());
    renderer->setBounds(layoutBox);
    renderer->setMaxBounds(layoutBox);
    renderInto(renderer);
    // The glyphs' extent: the text bounds also hold the full-width base paths.
    QRectF ink;
    for (const BezierPath &path : mTextPaths)
        if (!path.isEmpty() && path.elementCount() > 1)
            ink = ink.isNull() ? path.bounds() : ink.united(path.bounds());
    const double size = renderer->textAttributes() ? renderer->textAttributes()->fontSize() : 12.0;
    const double lineHeight = size * 1.25;
    const double lines = double(renderer->basePaths().size());
    // Text without ink still gets half a line of width. At font size 12 a line is 15 high, so an
    // empty text starts from 7.5 by 15 before the room for the knobs is added.
    double width = ink.isNull() ? lineHeight * 0.5 : ink.right() - mFrame.x();
    double height = std::max(1.0, lines) * lineHeight;
    const QSizeF knob = mDataSource->selectionKnobSize();
    width += knob.width() * double(2.4f);
    height += knob.height() + 10;
    // The box grows to the right and downwards: its left and top edges (y up: the greatest y) stay.
    QRectF frame = mFrame;
    frame.setWidth(std::min(width, limit.width()));
    frame.setHeight(std::min(height, limit.height()));
    // In Qt, moveTop sets the smaller y, which is the lower edge here. Growing from height 40 at y
    // 100 to height 50 gives y = 90, and the upper edge stays at 140.
    frame.moveTop(mFrame.y() + mFrame.height() - frame.height());
    mFrame = frame;
    // The owner learns of the new frame before the second layout, which replaces the glyph
    // positions measured in the larger box.
    mDataSource->textBoxFrameDidChange(frame);
    layOut();
}

// The common end of edits and selection changes. The callback comes after the layout, so whoever
// it reaches sees current glyphs and the current frame. Outside a session it does nothing.
void RKTextEditorView::showText()
{
    if (!mDataSource)
        return;
    if (isHorizontallyResizable())
        renderHorizontalText();
    else
        layOut();
    if (mChanged)
        mChanged();
}

void RKTextEditorView::draw(platform::GraphicsContext &context)
{
    const std::shared_ptr<RKTextRenderer> renderer = mDataSource ? mDataSource->textRenderer() : nullptr;
    if (!renderer)
        return;
    layOut();
    // Looked up again because layOut has just replaced the glyphs, while renderInto could only
    // pass the one from the layout before.
    renderer->setCursorGlyphInfo(glyphInfoForCharIndex(mSelectedRange.location));
    if (mSelectedRange.length > 0) {
        std::shared_ptr<RKGlyphInfo> start = glyphInfoForCharIndex(mSelectedRange.location);
        // The range's end is exclusive, so this is the glyph after the last selected character.
        // When no glyph has that index, the last glyph stands in.
        std::shared_ptr<RKGlyphInfo> end = glyphInfoForCharIndex(mSelectedRange.end());
        if (!start && !mGlyphDetails.isEmpty())
            start = mGlyphDetails.first();
        if (!end && !mGlyphDetails.isEmpty())
            end = mGlyphDetails.last();
        renderer->setKeySelectionGlyphInfos(QList<std::shared_ptr<RKGlyphInfo>>{start, end});
    } else {
        renderer->setKeySelectionGlyphInfos(std::nullopt);
    }
    // Only a repaint caused by the blink timer follows the blink phase; others show the caret, so
    // it doesn't vanish while the user types. The tick is used up by this one drawing.
    renderer->setDrawCursor(mCaretShown && (mBlinkTick ? mDrawCursor : true));
    mBlinkTick = false;
    const QColor selection = mWindowIsKey ? QGuiApplication::palette().color(QPalette::Highlight)
                                          : QColor::fromRgbF(2 / 3.0, 2 / 3.0, 2 / 3.0);
    platform::Color band = platform::Color::fromQColor(selection);
    renderer->setSelectedTextBackgroundColor(band.colorWithAlphaComponent(double(0.8f)));
    context.saveGraphicsState();
    // The glyphs were laid out unrotated, so the box's turn is applied here, between saving and
    // restoring the graphics state.
    context.concatTransform(boxToDocument());
    {
        platform::GraphicsContext::CurrentScope scope(&context);
        renderer->draw();
    }
    context.restoreGraphicsState();
    // The renderer belongs to the data source, so the caret and editing state are switched off
    // again and don't carry over into its later use.
    renderer->setDrawCursor(false);
    renderer->setEditing(false);
}
