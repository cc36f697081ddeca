#include "UI/Editor/RKEditorView.h"

#include "Document/RKDocument.h"
#include "Document/RKImageDocument.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEvent.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "UI/Editor/RKEditorViewController.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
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

} // namespace

RKEditorView::RKEditorView(RKEditorViewController *controller, QWidget *parent)
    : QWidget(parent), mEditorController(controller)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    if (mEditorController)
        mEditorController->setEditorView(this);
}

RKEditorView::~RKEditorView()
{
    if (engine()->getView() == this)
        engine()->setView(nullptr);
}

double RKEditorView::zoom() const
{
    return mEditorController ? mEditorController->imageScaleFactor() / 100.0 : 1.0;
}

QScrollArea *RKEditorView::scrollArea() const
{
    // The scroll area's viewport is the parent; the area is its parent.
    return parentWidget() ? qobject_cast<QScrollArea *>(parentWidget()->parentWidget()) : nullptr;
}

void RKEditorView::updateFrame()
{
    const QRectF canvas = engine()->getCanvasBounds();
    QSize size(int(std::ceil(canvas.width() * zoom())), int(std::ceil(canvas.height() * zoom())));
    if (QScrollArea *area = scrollArea())
        size = size.expandedTo(area->viewport()->size());
    resize(size);
    update();
}

QTransform RKEditorView::widgetToView() const
{
    // The one flip between the widget's y-down pixels and the y-up view.
    const double factor = zoom();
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

std::optional<QTransform> RKEditorView::imageTransform()
{
    const auto document = engine()->getActiveDocument();
    if (!document || !document->isLoaded())
        return std::nullopt;
    const QRectF canvas = engine()->getCanvasBounds();
    const QRect integral = canvas.toAlignedRect();
    const double viewWidth = width() / zoom();
    const double viewHeight = height() / zoom();
    const QPointF origin(std::floor((viewWidth - integral.width()) / 2.0),
                         std::floor((viewHeight - integral.height()) / 2.0));
    mCanvasBounds = QRectF(origin, QSizeF(integral.size()));
    return QTransform::fromTranslate(origin.x() - canvas.x(), origin.y() - canvas.y());
}

QPointF RKEditorView::convertPointToImageCoordinate(QPointF viewPoint)
{
    const std::optional<QTransform> transform = imageTransform();
    return transform ? transform->inverted().map(viewPoint) : QPointF();
}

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
    if (rect.isNull() || !transform) {
        update();
        return;
    }
    const QPointF origin = transform->map(rect.topLeft());
    const QRectF inView(origin, rect.size());
    const QRectF inWidget =
        QRectF(widgetPointFromView(inView.bottomLeft()), widgetPointFromView(inView.topRight())).normalized();
    update(inWidget.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void RKEditorView::setRubberbandSelectionRect(const QRectF &rect)
{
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
    area->ensureVisible(int(widget.x()), int(widget.y()), 10, 10);
}

void RKEditorView::finishEditing()
{
    if (mEditorController)
        mEditorController->finishEditing();
}

void RKEditorView::setHighlighted(bool value)
{
    highlighted = value;
    update();
}

void RKEditorView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), backgroundColor());
    platform::GraphicsContext context(&painter, height());
    context.scale(zoom(), zoom());
    if (const std::optional<QTransform> transform = imageTransform()) {
        context.saveGraphicsState();
        context.concatTransform(*transform);
        const QRectF dirty = QRectF(viewPointFromWidget(event->rect().bottomLeft()),
                                    viewPointFromWidget(event->rect().topRight()))
                                 .normalized();
        const QPointF origin = transform->inverted().map(dirty.topLeft());
        const QRectF dirtyInImage(origin, dirty.size());
        // Only what needs painting is drawn: a small change at a high zoom must not render the whole canvas.
        context.clipToRect(dirtyInImage);
        if (mEditorController)
            mEditorController->drawRect(dirtyInImage, context);
        if (!mRubberbandRect.isNull()) {
            if (QPainter *model = context.painter()) {
                model->save();
                model->setRenderHint(QPainter::Antialiasing, false);
                model->setBrush(QColor::fromRgbF(0.706f, 0.922f, 1.0f, 0.2f));
                QPen outline(palette().color(QPalette::Highlight));
                outline.setCosmetic(true);
                outline.setWidth(1);
                model->setPen(outline);
                model->drawRect(mRubberbandRect);
                model->restore();
            }
        }
        context.restoreGraphicsState();
    }
    if (highlighted) {
        QPen focus(palette().color(QPalette::Highlight));
        focus.setWidth(4);
        painter.setPen(focus);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(visibleRegion().boundingRect().adjusted(2, 2, -2, -2));
    }
}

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
    mIsMouseDown = true;
    if (mIsHandCursor && isScrollerVisible()) {
        QScrollArea *area = scrollArea();
        startPt = event->globalPosition().toPoint();
        startOrigin = QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
        showEngineCursor();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (const auto converted = RKEvent::fromQtEvent(event, widgetToView()); converted && mEditorController)
        mEditorController->mouseDown(*converted);
}

void RKEditorView::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void RKEditorView::mouseMoveEvent(QMouseEvent *event)
{
    if (mIsHandCursor && mIsMouseDown && isScrollerVisible()) {
        QScrollArea *area = scrollArea();
        const QPoint now = event->globalPosition().toPoint();
        area->horizontalScrollBar()->setValue(startOrigin.x() - (now.x() - startPt.x()));
        area->verticalScrollBar()->setValue(startOrigin.y() - (now.y() - startPt.y()));
        return;
    }
    const auto converted = RKEvent::fromQtEvent(event, widgetToView());
    if (!converted || !mEditorController)
        return;
    if (converted->type() == RKEvent::Type::LeftMouseDragged)
        mEditorController->mouseDragged(*converted);
    else if (converted->type() == RKEvent::Type::MouseMoved)
        mEditorController->mouseMoved(*converted);
}

void RKEditorView::mouseReleaseEvent(QMouseEvent *event)
{
    mIsMouseDown = false;
    showEngineCursor();
    if (mIsHandCursor && isScrollerVisible())
        return;
    if (event->button() != Qt::LeftButton)
        return;
    if (const auto converted = RKEvent::fromQtEvent(event, widgetToView()); converted && mEditorController)
        mEditorController->mouseUp(*converted);
}

void RKEditorView::keyPressEvent(QKeyEvent *event)
{
    // Held space keeps scrolling: its repeats and other keys go nowhere.
    if (mIsHandCursor)
        return;
    const std::optional<RKEvent> converted = RKEvent::fromQtEvent(event, QTransform());
    if (!converted || !mEditorController)
        return;
    if (converted->type() == RKEvent::Type::FlagsChanged) {
        mEditorController->flagsChanged(*converted);
        return;
    }
    if (converted->keyCode() == kSpaceKeyCode && !engine()->isAnnotationCreationActive() &&
        isScrollerVisible())
        mIsHandCursor = true;
    showEngineCursor();
    if (mIsHandCursor)
        return;
    mEditorController->keyDown(*converted);
}

void RKEditorView::keyReleaseEvent(QKeyEvent *event)
{
    const std::optional<RKEvent> converted = RKEvent::fromQtEvent(event, QTransform());
    if (!converted)
        return;
    mIsHandCursor = false;
    showEngineCursor();
    if (!mEditorController)
        return;
    if (converted->type() == RKEvent::Type::FlagsChanged)
        mEditorController->flagsChanged(*converted);
    else
        mEditorController->keyUp(*converted);
}

void RKEditorView::enterEvent(QEnterEvent *)
{
    showEngineCursor();
}

// Drag and drop.

QStringList RKEditorView::acceptedDropFiles(const QStringList &paths, bool documentPinned)
{
    // Compared exactly: other capitalisations are refused.
    static const QStringList extensions{"PNG",  "JPG", "jpg", "JPEG", "jpeg", "TIF", "tif",  "TIFF",
                                        "tiff", "png", "GIF", "gif",  "BMP",  "bmp", "ravik"};
    if (paths.isEmpty() || (paths.size() > 1 && !documentPinned))
        return {};
    for (const QString &path : paths) {
        const QFileInfo file(path);
        if (!file.exists() || !extensions.contains(file.suffix()))
            return {};
        if (file.isDir() && file.suffix() != QLatin1String("ravik"))
            return {};
    }
    return paths;
}

bool RKEditorView::acceptsDrops()
{
    return engine()->shouldAcceptDrop();
}

void RKEditorView::dragEnterEvent(QDragEnterEvent *event)
{
    setHighlighted(true);
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    const bool fromHere = event->source() == this;
    if (!acceptsDrops() || fromHere || acceptedDropFiles(paths, engine()->documentPinned()).isEmpty() ||
        !(event->possibleActions() & Qt::CopyAction)) {
        setHighlighted(false);
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void RKEditorView::dragLeaveEvent(QDragLeaveEvent *)
{
    setHighlighted(false);
}

void RKEditorView::dropEvent(QDropEvent *event)
{
    setHighlighted(false);
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    const auto document = engine()->activeImageDocument();
    paths = acceptedDropFiles(paths, engine()->documentPinned());
    if (!document || !acceptsDrops() || paths.isEmpty()) {
        // Nothing was taken: the source must not think it was.
        event->ignore();
        return;
    }
    const QPointF at = convertPointToImageCoordinate(viewPointFromWidget(event->position()));
    int added = 0;
    for (const QString &path : std::as_const(paths)) {
        if (QFileInfo(path).isDir())
            continue; // a dropped package is imported by the library, not placed on the canvas
        if (document->createImageObjectWithFilePath(path, at))
            ++added;
    }
    if (added == 0) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setFocus(Qt::OtherFocusReason);
    update();
}
