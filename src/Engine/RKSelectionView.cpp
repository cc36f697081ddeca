/*
 * Bridges Qt's top-down widget coordinates and the y-up space its delegates work in. Painting
 * flips each dirty rectangle, shifts it by the translation and has the view delegate draw it;
 * input goes the other way, with forward turning a Qt event into an RKEvent and calling the
 * matching method of the event-handling delegate. The translation must be set before painting or
 * invalidating on a screen whose corner is not the origin. Either delegate may be missing, and
 * then nothing is drawn or the event is dropped.
 */
#include "Engine/RKSelectionView.h"

#include "Engine/RKEvent.h"
#include "Engine/RKEventHandler.h"
#include "Global Declarations/RKSystem.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

RKSelectionView::RKSelectionView(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    // Key events come here, and mouse moves without a button held.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

RKSelectionView::~RKSelectionView() = default;

bool RKSelectionView::usesTranslation()
{
    return RKSystem::OSVersion() >= kOSVersion10_9;
}

// Flips y about the widget's height and rounds outwards: in a widget 800 high, a rectangle at y
// 100 with height 50 starts at 650 from the top.
QRect RKSelectionView::widgetRect(const QRectF &viewRect) const
{
    return QRectF(viewRect.x(), height() - viewRect.y() - viewRect.height(), viewRect.width(),
                  viewRect.height())
        .toAlignedRect();
}

QRect RKSelectionView::widgetRectForScreenRect(const QRectF &rect) const
{
    const QRectF inView = usesTranslation() ? rect.translated(-mTranslation) : rect;
    return widgetRect(inView).adjusted(-1, -1, 1, 1);
}

void RKSelectionView::paintEvent(QPaintEvent *event)
{
    if (!mViewDelegate)
        return;
    QPainter painter(this);
    platform::GraphicsContext context(&painter, height());
    // A few separate parts (the crosshair's two strips, a highlight's old and new frame) are drawn one by
    // one: their bounding rectangle would often be the whole screen.
    constexpr int kMostPartsDrawnApart = 8;
    const QRegion region = event->region();
    // Two strips are drawn apart, while nine or more rectangles fall back to one pass over the
    // bounding rectangle.
    const bool apart = region.rectCount() > 1 && region.rectCount() <= kMostPartsDrawnApart;
    const QList<QRect> parts =
        apart ? QList<QRect>(region.begin(), region.end()) : QList<QRect>{event->rect()};
    for (const QRect &dirty : parts) {
        const QRectF viewDirty(dirty.x(), height() - dirty.y() - dirty.height(), dirty.width(),
                               dirty.height());
        // Saved and restored for each part, so that clips and translations do not pile up from one
        // part to the next.
        context.saveGraphicsState();
        // The clip keeps one part's drawing out of the others, where translucent colours would be
        // blended twice. It is set before the translation because viewDirty is in view
        // coordinates.
        if (apart)
            context.clipToRect(viewDirty);
        QRectF rect = viewDirty;
        if (usesTranslation()) {
            // The context moves back and the rectangle forward by the same amount: with a
            // translation of (1920, 0), a dirty area at x 10 reaches the delegate as x 1930 and
            // still lands on the same pixels.
            context.translate(-mTranslation.x(), -mTranslation.y());
            rect = viewDirty.translated(mTranslation);
        }
        mViewDelegate->drawRect(rect, this, context);
        context.restoreGraphicsState();
    }
}

void RKSelectionView::setNeedsDisplayInRect(const QRectF &rect)
{
    update(widgetRect(rect));
    // With a translation of (1920, 0), a rectangle at x 2000 also marks x 80, which is where
    // paintEvent puts it.
    if (usesTranslation())
        update(widgetRect(rect.translated(-mTranslation)));
}

namespace {

// Global screen coordinates: y up from the bottom of the main display, whose left edge is x = 0.
QPointF toGlobalScreen(QPoint desktopPoint)
{
    // On a main display 1080 high at the desktop origin, the desktop point (100, 200) becomes
    // (100, 880).
    const QScreen *main = QGuiApplication::primaryScreen();
    const QRect mainFrame = main ? main->geometry() : QRect();
    return {double(desktopPoint.x() - mainFrame.x()),
            double(mainFrame.y() + mainFrame.height() - desktopPoint.y())};
}

} // namespace

QPointF RKSelectionView::globalMouseLocation()
{
    return toGlobalScreen(QCursor::pos());
}

QPointF RKSelectionView::translationForScreen(const QScreen *screen)
{
    if (!screen)
        return {};
    const QRect frame = screen->geometry();
    // Uses y plus height because QRect::bottom() is one less. A screen of the same size directly
    // right of a main display 1920 wide gives (1920, 0).
    return toGlobalScreen(QPoint(frame.x(), frame.y() + frame.height()));
}

QPointF RKSelectionView::convertPointFromView(QPointF point, const QWidget *view) const
{
    if (!view && usesTranslation())
        return globalMouseLocation();
    return point;
}

void RKSelectionView::forward(const QEvent *event)
{
    // The locked pointer keeps the handler alive through the call, even if handling the event
    // makes its owner let go of it.
    const auto delegate = mEventHandlingDelegate.lock();
    if (!delegate)
        return;
    // The transform maps y to height minus y, so a press 150 below the top of a view 800 high
    // arrives at y 650.
    const std::optional<RKEvent> made = RKEvent::fromQtEvent(event, QTransform(1, 0, 0, -1, 0, height()));
    if (!made)
        return;
    switch (made->type()) {
    case RKEvent::Type::LeftMouseDown:
        delegate->mouseDown(*made);
        break;
    case RKEvent::Type::LeftMouseUp:
        delegate->mouseUp(*made);
        break;
    case RKEvent::Type::LeftMouseDragged:
        delegate->mouseDragged(*made);
        break;
    case RKEvent::Type::MouseMoved:
        delegate->mouseMoved(*made);
        break;
    case RKEvent::Type::KeyDown:
        delegate->keyDown(*made);
        break;
    case RKEvent::Type::KeyUp:
        delegate->keyUp(*made);
        break;
    case RKEvent::Type::FlagsChanged:
        delegate->flagsChanged(*made);
        break;
    default:
        break;
    }
}

// As in the other event overrides here, the base class is not called, so the event stays accepted
// and does not go on to the parent widget, even when forward drops it.
void RKSelectionView::mousePressEvent(QMouseEvent *event)
{
    forward(event);
}

void RKSelectionView::mouseReleaseEvent(QMouseEvent *event)
{
    forward(event);
}

void RKSelectionView::mouseMoveEvent(QMouseEvent *event)
{
    forward(event);
}

void RKSelectionView::keyPressEvent(QKeyEvent *event)
{
    forward(event);
}

void RKSelectionView::keyReleaseEvent(QKeyEvent *event)
{
    forward(event);
}

// The choice holds for the pointer position at the time of the call, so it must be called again
// when the pointer crosses the edge of the rectangle or the delegate's cursor changes.
void RKSelectionView::resetCursorRects()
{
    const std::optional<QCursor> cursor = mViewDelegate ? mViewDelegate->currentCursor() : std::nullopt;
    if (!cursor) {
        unsetCursor();
        return;
    }
    // Qt keeps one cursor per widget: the delegate's rectangle, when it names one, is where it shows.
    const QRectF area = mViewDelegate->activeCursorRectangle();
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    const QPointF viewPointer(pointer.x(), height() - pointer.y());
    // A null rectangle means the cursor applies to the whole widget. The pointer is flipped but
    // not translated, so the rectangle is compared in view coordinates.
    if (area.isNull() || area.contains(viewPointer))
        setCursor(*cursor);
    else
        unsetCursor();
}

void RKSelectionView::setDefaultCursor()
{
    setCursor(Qt::ArrowCursor);
}
