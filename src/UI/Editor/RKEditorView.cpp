/*
 * Draws the canvas and turns Qt input into the engine's events for the controller. Points pass
 * through three spaces: widget pixels with y down, view units with y up and the zoom divided out,
 * and document coordinates, which differ from view units by the shift that centres the canvas. The
 * controller receives view points, while the in-place text editor works in document coordinates
 * and is offered key presses first. Painting records the shift it used, so that later partial
 * repaints can tell whether the canvas has moved. The frame follows the scroll area's size and the
 * zoom.
 */
#include "UI/Editor/RKEditorView.h"

#include "Document/RKDocument.h"
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKTextEditing.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEvent.h"
#include "Engine/RKGuideLines.h"
#include "Engine/RKSelectionHandler.h"
#include "Global Declarations/QuartzUtilities.h"
#include "Global Declarations/RKSystem.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/Editor/RKGuideLinesManager.h"
#include "UI/Editor/RKMainUIControllerProtocol.h"
#include "UI/Editor/RKTextEditorView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

namespace {

RKEngine *engine()
{
    return RKEngine::sharedEngine();
}

bool runsInFullScreen(const RKEditorViewController *controller)
{
    return controller && controller->mainUIController() &&
           controller->mainUIController()->isApplicationRunningInFullScreen();
}

} // namespace

RKEditorView::RKEditorView(RKEditorViewController *controller, QWidget *parent)
    : QWidget(parent), mEditorController(controller)
{
    // Without tracking, moves arrive only while a button is down, and the controller's mouseMoved
    // would not be called for a hovering pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt erases nothing under an opaque widget, so paintEvent has to fill the repainted area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    if (mEditorController)
        mEditorController->setEditorView(this);
    // The handlers show smart guide lines on the canvas; the manager lives as long as the program.
    RKGuideLines::setShared(RKGuideLinesManager::sharedInstance());
    mTextEditor = std::make_unique<RKTextEditorView>();
    mTextEditor->setChangeHandler([this] {
        updateEditedText();
        if (QInputMethod *method = QGuiApplication::inputMethod(); method && hasFocus())
            method->update(Qt::ImQueryAll);
    });
    // Escape ends the edit with the text it began with.
    mTextEditor->setFinishHandler([this] { finishEditing(); });
    // The caret blinks once a second while the text has the keyboard in the active window.
    mCaretTimer = new QTimer(this);
    mCaretTimer->setInterval(1000);
    connect(mCaretTimer, &QTimer::timeout, this, [this] {
        if (mTextEditor->isEditing() && hasFocus() && isActiveWindow()) {
            mTextEditor->blinkCaret();
            updateEditedText();
        }
    });
}

// Refuses a null target and a second edit while one is under way, so the caller has to look at the
// result. The delegate is kept until finishEditing() tells it of the end.
bool RKEditorView::beginTextEditing(RKTextEditing *target, RKTextboxDelegate *delegate, const QRectF &frame,
                                    double rotation, bool drawVerticalCenterText, bool growsWithText)
{
    if (!target || mTextEditor->isEditing())
        return false;
    mTextEditor->setResizable(growsWithText ? 2 : 0);
    // A growing box stops at the canvas's size.
    const QRectF canvasRect = RKEngine::sharedEngine()->getCanvasBounds();
    // An empty canvas would leave the box no room at all, so a limit of a million units takes its
    // place.
    mTextEditor->setMaxBounds(canvasRect.isEmpty() ? QRectF(0, 0, 1e6, 1e6) : canvasRect);
    mTextDelegate = delegate;
    beginTextEditing(target, target->text(), frame, rotation, drawVerticalCenterText);
    return true;
}

// A plain single click inside the selection is only remembered, because it may become a drag of
// the text. Moves from there either start that drag or do nothing; other clicks and drags go to
// the editor. mouseReleaseEvent() settles a remembered click that never became a drag.
void RKEditorView::editedTextMouse(QPointF point, bool extend, bool dragged, int clickCount)
{
    if (!mTextEditor->isEditing())
        return;
    if (!dragged && !extend && clickCount == 1 && mTextEditor->selectionContainsPoint(point)) {
        mPendingTextDrag = true;
        mTextDragFrom = point;
        return;
    }
    if (dragged && mPendingTextDrag) {
        // The points are in document units and the threshold is in pixels, hence the zoom: with a
        // threshold of 10, a move of 3 units at zoom 4 is 12 pixels and starts the drag.
        if (QLineF(mTextDragFrom, point).length() * zoom() >= QApplication::startDragDistance()) {
            // Cleared before the drag, which runs its own event loop until the drop; a later
            // release must not place the caret for this press.
            mPendingTextDrag = false;
            dragSelectedTextOut();
        }
        return;
    }
    mPendingTextDrag = false;
    if (dragged)
        mTextEditor->mouseDragged(point);
    else
        mTextEditor->mouseDown(point, extend, clickCount);
    updateEditedText();
}

bool RKEditorView::editedTextContainsPoint(QPointF point) const
{
    return mTextEditor->containsPoint(point);
}

void RKEditorView::beginTextEditing(RKTextEditing *dataSource, const QString &text, const QRectF &frame,
                                    double rotation, bool drawVerticalCenterText)
{
    mTextEditor->beginEditing(dataSource, text, frame, rotation, drawVerticalCenterText);
    // The annotation hands the box its new frame and turn when it is resized or turned meanwhile.
    if (dataSource)
        dataSource->setTextBox(mTextEditor.get());
    // The canvas is the focus and input method widget while the text is edited.
    mCaretTimer->start();
    // Qt sends input method events only to widgets with this attribute. It is on just for the
    // edit, so that keys pressed outside it are not composed as text.
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setFocus(Qt::OtherFocusReason);
    if (QInputMethod *method = QGuiApplication::inputMethod())
        method->update(Qt::ImEnabled | Qt::ImQueryAll);
    updateEditedText();
}

// Undoes what beginTextEditing() set up: the target's text box, the caret timer and the input
// method. The text is returned but not stored in the target; finishEditing() does that.
QString RKEditorView::endTextEditing()
{
    // The target has to be asked for while the edit still runs, and it lets go of the box before
    // the edit is closed.
    if (RKTextEditing *target = mTextEditor->textBoxDataSource())
        target->setTextBox(nullptr);
    const QString kept = mTextEditor->endEditing();
    mCaretTimer->stop();
    setAttribute(Qt::WA_InputMethodEnabled, false);
    if (QInputMethod *method = QGuiApplication::inputMethod()) {
        method->reset();
        method->update(Qt::ImEnabled);
    }
    updateEditedText();
    return kept;
}

void RKEditorView::dragSelectedTextOut()
{
    const QString selected = mTextEditor->selectedText();
    if (selected.isEmpty())
        return;
    auto *data = new QMimeData;
    data->setText(selected);
    // The picture of the text in the plain font, hanging from the pointer; a long text is cut off.
    const QSize size = fontMetrics().size(0, selected).boundedTo(QSize(800, 600)).expandedTo(QSize(1, 1));
    // The pixmap is made in device pixels, and the ratio set on it lets the painter go on in
    // logical units: a text of 100x20 at ratio 2 gets 200x40 pixels.
    QPixmap picture(size * devicePixelRatioF());
    picture.setDevicePixelRatio(devicePixelRatioF());
    picture.fill(Qt::transparent);
    {
        // The enclosing block ends the painter before the picture is handed to the drag.
        QPainter painter(&picture);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QRect(QPoint(), size), Qt::AlignLeft | Qt::AlignTop, selected);
    }
    auto *drag = new QDrag(this);
    // The drag takes ownership of the data, and Qt deletes the drag object itself once it is over.
    drag->setMimeData(data);
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(0, 0));
    // Only copying is offered, so the selected text stays in the edited box after the drop.
    drag->exec(Qt::CopyAction);
}

void RKEditorView::updateEditedText()
{
    // Only the text's own place: a repaint of the whole canvas at every key or blink is slow at a high
    // zoom. The old place too, for a box that grew or was moved meanwhile.
    const QRectF now = mTextEditor->isEditing() ? mTextEditor->drawnRect().adjusted(-2, -2, 2, 2) : QRectF();
    // The exchange stores the new place and yields the old one, so the old is repainted first and
    // then the new. Once an edit has ended the new place is empty and only the old one is
    // repainted.
    for (const QRectF &rect : {std::exchange(mEditedTextRect, now), now})
        if (!rect.isEmpty())
            setNeedsDisplayInDocumentRect(rect);
}

void RKEditorView::inputMethodEvent(QInputMethodEvent *event)
{
    if (!mTextEditor->isEditing()) {
        QWidget::inputMethodEvent(event);
        return;
    }
    mTextEditor->inputMethodEvent(event);
    event->accept();
}

QVariant RKEditorView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (!mTextEditor->isEditing())
        return QWidget::inputMethodQuery(query);
    const QVariant answer = mTextEditor->inputMethodQuery(query);
    if (query != Qt::ImCursorRectangle)
        return answer;
    // The editor answers in document coordinates; the input method wants widget pixels.
    auto *self = const_cast<RKEditorView *>(this);
    // The cast above is needed because imageTransform() also stores mCanvasBounds and so is not
    // const.
    const std::optional<QTransform> image = self->imageTransform();
    if (!image)
        return answer;
    const QRectF inView = image->mapRect(answer.toRectF());
    // The view's y axis points up, so the two corners arrive with top and bottom exchanged;
    // normalized() makes the height positive again.
    return QRectF(widgetPointFromView(inView.topLeft()), widgetPointFromView(inView.bottomRight()))
        .normalized();
}

RKEditorView::~RKEditorView()
{
    if (mWatchedScrollArea)
        mWatchedScrollArea->removeEventFilter(this);
    // Another view may have been registered with the engine since, and that one must stay.
    if (engine()->getView() == this)
        engine()->setView(nullptr);
}

// The controller's scale counts when there is a controller. The zoomView methods below change
// _scale, which is read here only without one.
double RKEditorView::zoom() const
{
    return mEditorController ? mEditorController->viewScaleFactor() : _scale;
}

QScrollArea *RKEditorView::scrollArea() const
{
    // The scroll area's viewport is the parent; the area is its parent.
    return parentWidget() ? qobject_cast<QScrollArea *>(parentWidget()->parentWidget()) : nullptr;
}

QTransform RKEditorView::widgetToView() const
{
    // The one flip between the widget's y-down pixels and the y-up view.
    const double factor = zoom();
    // At zoom 2 and height 400 the widget point (100, 50) becomes (50, 175) in the view: 100 / 2,
    // and 400 / 2 - 50 / 2.
    return QTransform(1.0 / factor, 0, 0, -1.0 / factor, 0, height() / factor);
}

QPointF RKEditorView::viewPointFromWidget(QPointF widgetPoint) const
{
    return widgetToView().map(widgetPoint);
}

QPointF RKEditorView::widgetPointFromView(QPointF viewPoint) const
{
    return widgetToView().inverted().map(viewPoint);
}

// Gives the shift from document to view coordinates, or nothing while no loaded document is
// active. Each successful call also refreshes mCanvasBounds, the canvas's place in the view.
std::optional<QTransform> RKEditorView::imageTransform()
{
    const auto document = engine()->getActiveDocument();
    if (!document || !document->isLoaded())
        return std::nullopt;
    const QRectF canvas = engine()->getCanvasBounds();
    const QRect integral = canvas.toAlignedRect();
    const double viewWidth = width() / zoom();
    const double viewHeight = height() / zoom();
    // The floor keeps the origin on whole view units: a canvas 100 wide in a view 301 wide starts
    // at 100, not 100.5. A canvas larger than the view gets a negative origin.
    const QPointF origin(std::floor((viewWidth - integral.width()) / 2.0),
                         std::floor((viewHeight - integral.height()) / 2.0));
    mCanvasBounds = QRectF(origin, QSizeF(integral.size()));
    // The canvas need not begin at zero: with its left edge at -20 and the origin at 100 the shift
    // is 120, which brings that edge to 100.
    return QTransform::fromTranslate(origin.x() - canvas.x(), origin.y() - canvas.y());
}

QPointF RKEditorView::convertPointToImageCoordinate(QPointF viewPoint)
{
    const std::optional<QTransform> transform = imageTransform();
    // Without a loaded document the answer is (0, 0), which looks like a real point, so callers
    // that care have to check for a document first.
    return transform ? transform->inverted().map(viewPoint) : QPointF();
}

// True when the canvas widget is larger than the viewport in at least one direction. Scrolling
// with the hand depends on it, as there is nothing to move otherwise.
bool RKEditorView::isScrollerVisible() const
{
    QScrollArea *area = scrollArea();
    if (!area)
        return false;
    const QSize visible = area->viewport()->size();
    return visible.width() < width() || visible.height() < height();
}

void RKEditorView::setNeedsDisplayInDocumentRect(const QRectF &rect)
{
    const std::optional<QTransform> transform = imageTransform();
    // A canvas that moved within the view (a crop, a new size) shows everything at another place.
    if (rect.isNull() || !transform || transform != mPaintedTransform) {
        // A null rectangle is the way to ask for a full repaint; having no document leads here
        // too.
        update();
        return;
    }
    const QPointF origin = transform->map(rect.topLeft());
    // The transform only shifts, so the size carries over unchanged.
    const QRectF inView(origin, rect.size());
    const QRectF inWidget =
        QRectF(widgetPointFromView(inView.bottomLeft()), widgetPointFromView(inView.topRight())).normalized();
    // The extra pixel on each side takes in smoothed edges that reach past the exact rectangle.
    update(inWidget.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void RKEditorView::setRubberbandSelectionRect(const QRectF &rect)
{
    // Both the old and the new place are repainted, or the old outline would stay behind. The
    // margin also keeps a null rectangle from counting as null, so starting or clearing the band
    // does not repaint the whole canvas.
    setNeedsDisplayInDocumentRect(mRubberbandRect.adjusted(-5, -5, 5, 5));
    mRubberbandRect = rect;
    setNeedsDisplayInDocumentRect(mRubberbandRect.adjusted(-5, -5, 5, 5));
}

void RKEditorView::updateViewDuringRubberbandSelection(QPointF point)
{
    QScrollArea *area = scrollArea();
    const std::optional<QTransform> transform = imageTransform();
    if (!area || !transform)
        return;
    const QPointF widget = widgetPointFromView(transform->map(point));
    // The point comes in document coordinates and is scrolled into sight with 10 pixels to spare
    // on each side.
    area->ensureVisible(int(widget.x()), int(widget.y()), 10, 10);
}

void RKEditorView::finishEditing()
{
    // Entered again while the editor ends the edit it was told of: the text is back already.
    if (mTextEditor->isEditing() && !mFinishingText) {
        mFinishingText = true;
        // Read first, because endTextEditing() detaches the target. The order after it matters
        // too: the target has its new text before the delegate hears that the edit is over.
        RKTextEditing *target = mTextEditor->textBoxDataSource();
        const QString text = endTextEditing();
        if (target)
            target->setText(text);
        // The member is emptied before the call, so a delegate set while the call runs is not
        // wiped out afterwards.
        if (RKTextboxDelegate *delegate = std::exchange(mTextDelegate, nullptr))
            delegate->textEditingDidEnd();
        mFinishingText = false;
    }
    // The controller is told even when no text was being edited.
    if (mEditorController)
        mEditorController->finishEditing();
}

void RKEditorView::setHighlighted(bool value)
{
    highlighted = value;
    update();
}

bool RKEditorView::drawsToScreen(const QPainter &painter)
{
    // Printing goes through the PDF engine (a printer or a PDF file); a printout carries the canvas alone.
    const QPaintDevice *device = painter.device();
    const QPaintEngine *engine = painter.paintEngine();
    return !(device && device->devType() == QInternal::Printer) &&
           !(engine && engine->type() == QPaintEngine::Pdf);
}

void RKEditorView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (drawsToScreen(painter))
        painter.fillRect(event->rect(), backgroundColor());
    platform::GraphicsContext context(&painter, height());
    context.scale(zoom(), zoom());
    // Kept for setNeedsDisplayInDocumentRect(), which repaints only a part as long as this shift
    // still holds.
    mPaintedTransform = imageTransform();
    if (const std::optional<QTransform> transform = mPaintedTransform) {
        context.saveGraphicsState();
        context.concatTransform(*transform);
        // The whole of the pixels to repaint: an integer rectangle's corner points stop one pixel short,
        // and that last row and column would keep only the background.
        const QRectF dirty = widgetToView().mapRect(QRectF(event->rect()));
        // mapRect() returns a rectangle with positive size, so its top left holds the smallest x
        // and y; shifting that corner and keeping the size gives the same area in document
        // coordinates.
        const QPointF origin = transform->inverted().map(dirty.topLeft());
        const QRectF dirtyInImage(origin, dirty.size());
        // Only what needs painting is drawn: a small change at a high zoom must not render the whole canvas.
        context.clipToRect(dirtyInImage);
        if (mEditorController)
            mEditorController->drawRect(dirtyInImage, context);
        // Drawn after the controller's content, so the edited text lies above the canvas, and the
        // selection band below lies above both.
        if (mTextEditor && mTextEditor->isEditing()) {
            mTextEditor->setWindowIsKey(isActiveWindow());
            mTextEditor->draw(context);
        }
        if (!mRubberbandRect.isNull()) {
            if (QPainter *model = context.painter()) {
                model->save();
                model->setRenderHint(QPainter::Antialiasing, false);
                model->setBrush(QColor::fromRgbF(0.706f, 0.922f, 1.0f, 0.2f));
                QPen outline(palette().color(QPalette::Highlight));
                // A cosmetic pen ignores the context's scale, so the outline stays one pixel wide
                // at every zoom.
                outline.setCosmetic(true);
                outline.setWidth(1);
                model->setPen(outline);
                model->drawRect(mRubberbandRect);
                model->restore();
            }
        }
        context.restoreGraphicsState();
    }
    // The hint and the highlight are drawn in widget pixels, outside the canvas's flip and zoom.
    painter.resetTransform();
    if (!imageTransform() && mEditorController && mEditorController->isFirstLaunch())
        drawFirstLaunchHint(painter);
    if (highlighted) {
        QPen focus(palette().color(QPalette::Highlight));
        focus.setWidth(4);
        painter.setPen(focus);
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the rectangle's edge, so an inset of 2, half its width of 4, keeps
        // the frame inside. The visible region is used because the widget may reach far beyond the
        // viewport.
        painter.drawRect(visibleRegion().boundingRect().adjusted(2, 2, -2, -2));
    }
}

// The scrolling hand wins over the tool's cursor and is closed while a button is down. Without a
// cursor from the engine the widget falls back to its parent's.
void RKEditorView::showEngineCursor()
{
    if (mIsHandCursor && isScrollerVisible()) {
        setCursor(mIsMouseDown ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
        return;
    }
    RKCursorController *cursors = engine()->cursorManager();
    if (cursors && cursors->currentCursor())
        setCursor(*cursors->currentCursor());
    else
        unsetCursor();
}

void RKEditorView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    // Set before the button is looked at, so while the hand is active the canvas can be dragged
    // with whichever button was pressed.
    mIsMouseDown = true;
    if (mIsHandCursor && isScrollerVisible()) {
        QScrollArea *area = scrollArea();
        // Global positions are needed: the widget itself moves under the pointer as it scrolls,
        // and local ones would move with it.
        startPt = event->globalPosition().toPoint();
        startOrigin = QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
        showEngineCursor();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (const auto converted = RKEvent::fromQtEvent(event, widgetToView()); converted && mEditorController) {
        // Remembered so that changeEvent() can end the gesture here if the window loses activation
        // before the release.
        mLastPressedPoint = converted->locationInWindow();
        mEditorController->mouseDown(*converted);
    }
}

void RKEditorView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends a double click in place of the second press, so it is handled as a press; otherwise
    // the release after it would have none.
    mousePressEvent(event);
}

void RKEditorView::mouseMoveEvent(QMouseEvent *event)
{
    if (mIsHandCursor && mIsMouseDown && isScrollerVisible()) {
        QScrollArea *area = scrollArea();
        const QPoint now = event->globalPosition().toPoint();
        // The content follows the pointer: from a start value of 200, a move of 30 to the right
        // gives 170. Counting from the press instead of the last move lets the pointer overshoot
        // the end of the range and come back in step.
        area->horizontalScrollBar()->setValue(startOrigin.x() - (now.x() - startPt.x()));
        area->verticalScrollBar()->setValue(startOrigin.y() - (now.y() - startPt.y()));
        return;
    }
    const auto converted = RKEvent::fromQtEvent(event, widgetToView());
    if (!converted || !mEditorController)
        return;
    if (converted->type() == RKEvent::Type::LeftMouseDragged) {
        mLastPressedPoint = converted->locationInWindow();
        mEditorController->mouseDragged(*converted);
    } else if (converted->type() == RKEvent::Type::MouseMoved)
        mEditorController->mouseMoved(*converted);
}

void RKEditorView::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared before the cursor is set, so that the hand opens again on release.
    mIsMouseDown = false;
    showEngineCursor();
    if (mIsHandCursor && isScrollerVisible())
        return;
    if (event->button() != Qt::LeftButton)
        return;
    // A press on the selected text that dragged nothing out places the caret, as any click does.
    if (std::exchange(mPendingTextDrag, false) && mTextEditor->isEditing()) {
        mTextEditor->mouseDown(mTextDragFrom, false, 1);
        updateEditedText();
    }
    if (const auto converted = RKEvent::fromQtEvent(event, widgetToView()); converted && mEditorController)
        mEditorController->mouseUp(*converted);
}

void RKEditorView::keyPressEvent(QKeyEvent *event)
{
    if (mTextEditor && mTextEditor->keyPressEvent(event))
        return;
    // Held space keeps scrolling: its repeats and other keys go nowhere.
    if (mIsHandCursor)
        return;
    // A key has no place that needs converting, so the identity transform will do.
    const std::optional<RKEvent> converted = RKEvent::fromQtEvent(event, QTransform());
    if (!converted || !mEditorController)
        return;
    if (converted->type() == RKEvent::Type::FlagsChanged) {
        mEditorController->flagsChanged(*converted);
        return;
    }
    // Space becomes the hand only when there is something to scroll and no annotation is being
    // created; otherwise it goes to the controller like other keys.
    if (converted->keyCode() == kSpaceKeyCode && !engine()->isAnnotationCreationActive() &&
        isScrollerVisible())
        mIsHandCursor = true;
    showEngineCursor();
    if (mIsHandCursor)
        return;
    mEditorController->keyDown(*converted);
    // In full screen Escape also reaches the window (which leaves full screen).
    if (converted->keyCode() == kEscapeKeyCode && runsInFullScreen(mEditorController))
        event->ignore();
}

void RKEditorView::keyReleaseEvent(QKeyEvent *event)
{
    const std::optional<RKEvent> converted = RKEvent::fromQtEvent(event, QTransform());
    if (!converted)
        return;
    // This happens before the key is looked at, so a modifier's release ends the hand as well.
    mIsHandCursor = false;
    showEngineCursor();
    if (!mEditorController)
        return;
    if (converted->type() == RKEvent::Type::FlagsChanged) {
        mEditorController->flagsChanged(*converted);
        return;
    }
    mEditorController->keyUp(*converted);
    if (converted->keyCode() == kEscapeKeyCode && runsInFullScreen(mEditorController))
        event->ignore();
}

void RKEditorView::enterEvent(QEnterEvent *)
{
    showEngineCursor();
}

void RKEditorView::drawFirstLaunchHint(QPainter &painter)
{
    const QImage hint = GetCGImageNamed(QStringLiteral("drag"));
    if (hint.isNull())
        return;
    const QRect visible = visibleRegion().boundingRect();
    QRect place(QPoint(), hint.size());
    // Centred in the part that can be seen, as the widget may be larger than the viewport.
    place.moveCenter(visible.center());
    painter.drawImage(place, hint);
}

void RKEditorView::setImage(const QImage &image, const QRectF &dirtyRect)
{
    // Copies that share their pixels have the same cache key, so setting the same picture again
    // costs no repaint.
    if (image.cacheKey() == _image.cacheKey())
        return;
    _image = image;
    setNeedsDisplayInDocumentRect(dirtyRect);
}

// The view's own scale.

QPointF RKEditorView::centredPointInDocView() const
{
    QScrollArea *area = scrollArea();
    if (!area)
        return viewPointFromWidget(QPointF(width() / 2.0, height() / 2.0));
    const QRect visible = visibleRegion().boundingRect();
    return viewPointFromWidget(QRectF(visible).center());
}

void RKEditorView::scrollPointToCentre(QPointF centre)
{
    QScrollArea *area = scrollArea();
    if (!area)
        return;
    const QPointF widget = widgetPointFromView(centre);
    // A scroll value is the widget pixel at the viewport's edge: to centre pixel 500 in a viewport
    // 300 wide it has to be 350. The scroll bar limits values near the canvas's ends.
    area->horizontalScrollBar()->setValue(int(std::lround(widget.x() - area->viewport()->width() / 2.0)));
    area->verticalScrollBar()->setValue(int(std::lround(widget.y() - area->viewport()->height() / 2.0)));
}

void RKEditorView::zoomViewByFactor(double factor, QPointF centre)
{
    if (factor == 1.0)
        return;
    const double scale = std::clamp(_scale * factor, minimumScale(), maximumScale());
    if (scale == _scale)
        return;
    // Taken again from the limited scale, so that the frame grows by what was really applied: at
    // scale 2 with a limit of 3, a requested factor of 2 becomes 1.5.
    factor = scale / _scale;
    _scale = scale;
    // View units are canvas units, so the centre keeps its coordinates over the larger frame.
    resize((QSizeF(size()) * factor).toSize());
    // Has to follow the resize, as both the conversion and the scroll range depend on the new
    // frame.
    scrollPointToCentre(centre);
    update();
}

void RKEditorView::zoomViewByFactor(double factor)
{
    zoomViewByFactor(factor, centredPointInDocView());
}

void RKEditorView::zoomViewToAbsoluteScale(double scale)
{
    // Turned into a factor of the present scale: going from 1.5 to 3 is a factor of 2.
    zoomViewByFactor(scale / _scale);
}

void RKEditorView::zoomViewToFitRect(const QRectF &rect)
{
    // An empty frame would mean a division by zero below.
    if (width() == 0 || height() == 0)
        return;
    zoomViewByFactor(std::min(rect.width() / width(), rect.height() / height()));
}

void RKEditorView::zoomViewToRect(const QRectF &rect)
{
    if (rect.isEmpty())
        return;
    const QSizeF visible = visibleRegion().boundingRect().size();
    // The smaller ratio wins, so the whole rectangle fits: 100x100 in a visible part of 400x300
    // gives 3, not 4.
    zoomViewByFactor(std::min(visible.width() / rect.width(), visible.height() / rect.height()),
                     rect.center());
}

void RKEditorView::zoomFitInWindow()
{
    if (QScrollArea *area = scrollArea())
        zoomViewToFitRect(QRectF(QPointF(), QSizeF(area->size())));
}

void RKEditorView::zoomWithScrollWheelDelta(double delta, QPointF centre)
{
    // Only the sign of the delta counts, not its size. The steps are not exact opposites: one in
    // and one out leave 0.99 of the scale.
    zoomViewByFactor(delta > 0 ? 0.9 : 1.1, centre);
}

// Pinch and the automatic fit.

void RKEditorView::magnifyWithEvent(double magnification, int phase)
{
    if (!mEditorController)
        return;
    const bool newer = RKSystem::OSVersion() > kOSVersion10_9;
    // On newer systems only the events counted 0, 10, 20 and so on are acted on, each with double
    // gain; on older ones every event is.
    const int divisor = newer ? 10 : 1;
    const double gain = newer ? 2.0 : 1.0;
    if (phase == 1)
        mZoomEventOccurenceCounter = 0;
    if (mZoomEventOccurenceCounter % divisor == 0) {
        const double current = mEditorController->imageScaleFactor();
        // The scale is in percent: from 100, a magnification of 0.05 with gain 2 asks for 110,
        // which is then held within the limits.
        const double wanted = std::clamp(current + magnification * 100.0 * gain, kMinimumZoomPercentage,
                                         kMaximumZoomPercentage);
        if (wanted != current)
            mEditorController->changeZoomTo(wanted);
    }
    if (phase == 8)
        mZoomEventOccurenceCounter = 0;
    ++mZoomEventOccurenceCounter;
}

// Fits the frame, and where allowed the zoom, to the scroll area; eventFilter() calls it on each
// resize of that area. While the zoom is the user's own, no fit is applied here and the frame only
// grows. Otherwise the fitted scale may be set anew and the frame may shrink as well.
void RKEditorView::changeFrameIfNeeded()
{
    QScrollArea *area = scrollArea();
    const auto document = engine()->getActiveDocument();
    if (!mEditorController || !area)
        return;
    const QSizeF canvas = engine()->getCanvasBounds().size();
    // The size the viewport would have without scroll bars, so the fit does not depend on whether
    // they are showing.
    const QSizeF clip = area->maximumViewportSize();
    // Going through float first turns a product such as 299.9999999999 into 300, which the floor
    // would otherwise cut to 299.
    const QSize zoomed(int(std::floor(float(canvas.width() * zoom()))),
                       int(std::floor(float(canvas.height() * zoom()))));
    const auto fit = [&] {
        mEditorController->setFittedScaleFactor(mEditorController->fitPercentage(canvas, clip));
    };
    if (!canvas.isEmpty() && (zoomed.width() > width() || zoomed.height() > height())) {
        if (mEditorController->isZoomedByUser())
            resize(zoomed.expandedTo(size()));
        else
            fit();
    }
    // A flagged change is handled once: the flag is cleared and the view grows to fill the
    // viewport, without ending the text edit or shrinking the frame as the path below can.
    if (mEditorController->isFrameChanged()) {
        mEditorController->setIsFrameChanged(false);
        resize(size().expandedTo(area->viewport()->size()));
        return;
    }
    finishEditing();
    // One direction is enough: a canvas of 2000x500 in an area of 1000x800 counts as large. A
    // canvas smaller both ways keeps its scale.
    const bool large = canvas.width() >= clip.width() || canvas.height() >= clip.height();
    if (mEditorController->imageScaleFactor() < 100.0 && document && document->isLoaded() &&
        !mEditorController->isZoomedByUser() && large && !canvas.isEmpty())
        fit();
    // The view fills what is visible and grows with the zoomed canvas.
    const QSize wanted(int(std::ceil(canvas.width() * zoom())), int(std::ceil(canvas.height() * zoom())));
    // Each direction is decided by itself: a zoomed canvas of 2000x400 in an area of 800x600 gives
    // a frame of 2000x600.
    if (!mEditorController->isZoomedByUser())
        resize(wanted.expandedTo(clip.toSize()));
    else
        resize(size().expandedTo(area->viewport()->size()));
    update();
}

// Moves the event filter from the old scroll area to the new one, so that one area at most is
// watched. Having the same area again changes nothing.
void RKEditorView::watchScrollArea()
{
    QScrollArea *area = scrollArea();
    if (area == mWatchedScrollArea)
        return;
    if (mWatchedScrollArea)
        mWatchedScrollArea->removeEventFilter(this);
    mWatchedScrollArea = area;
    if (area)
        area->installEventFilter(this);
}

bool RKEditorView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mWatchedScrollArea && event->type() == QEvent::Resize)
        changeFrameIfNeeded();
    // The resize is only observed; the area still gets the event.
    return QWidget::eventFilter(watched, event);
}

bool RKEditorView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // Putting the view into a scroll area changes its parent, which makes this the moment to
        // look for the area.
        watchScrollArea();
        break;
    case QEvent::ShortcutOverride:
        // While a text is typed in place every key is the text's: Delete, Ctrl+C, Ctrl+A and the rest
        // edit it instead of reaching the menus' commands on the annotations.
        if (mTextEditor && mTextEditor->isEditing()) {
            // Once accepted, the key comes back as an ordinary press instead of a shortcut, and
            // keyPressEvent() offers it to the text editor first.
            event->accept();
            return true;
        }
        break;
    // The counter is reset here at both ends of a gesture, so the zoom steps are passed on with
    // phase 0, which resets nothing.
    case QEvent::NativeGesture: {
        const auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::BeginNativeGesture)
            mZoomEventOccurenceCounter = 0;
        else if (gesture->gestureType() == Qt::EndNativeGesture)
            mZoomEventOccurenceCounter = 0;
        else if (gesture->gestureType() == Qt::ZoomNativeGesture)
            magnifyWithEvent(gesture->value(), 0);
        event->accept();
        return true;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void RKEditorView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && mEditorController) {
        // The release of a press under way goes to another window now: the gesture ends here, so that
        // no tool is left with the history switched off.
        if (std::exchange(mIsMouseDown, false))
            mEditorController->mouseUp(RKEvent(RKEvent::Type::LeftMouseUp, mLastPressedPoint, 0, 1));
        // Comes after the mouse-up, so the controller has the gesture closed before it hears that
        // the window is inactive. The mouse-up uses the last pressed or dragged point, as no
        // release position is known.
        mEditorController->windowDidResignKey();
    }
    QWidget::changeEvent(event);
}

void RKEditorView::contextMenuEvent(QContextMenuEvent *event)
{
    // Only the selection tool has a contextual menu; a creation tool has none.
    if (!mEditorController || !dynamic_cast<RKSelectionHandler *>(engine()->getActiveEventHandler().get()))
        return;
    // The position is converted to view units, as for the other mouse events the controller gets.
    const RKEvent press(RKEvent::Type::RightMouseDown, viewPointFromWidget(event->pos()), 0, 1);
    // There may be no menu for this place. popup() returns at once while the menu stays open, so
    // the menu has to outlive this call.
    if (QMenu *menu = mEditorController->menuForEvent(press))
        menu->popup(event->globalPos());
}
