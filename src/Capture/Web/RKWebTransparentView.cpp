#include "Capture/Web/RKWebTransparentView.h"

#include "Capture/Web/RKCustomWebView.h"
#include "Capture/Web/RKWebCaptureController.h"
#include "Engine/RKEvent.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

RKWebTransparentView::RKWebTransparentView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("webCaptureOverlay"));
    // Without tracking, Qt reports moves only while a button is held, and hovering would never
    // reach mouseMoved.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void RKWebTransparentView::setWebView(RKCustomWebView *webView)
{
    // Dropping the old connections first also keeps a repeated call with the same view from
    // connecting twice.
    if (mWebView)
        disconnect(mWebView, nullptr, this, nullptr);
    mWebView = webView;
    if (webView)
        connect(webView, &RKCustomWebView::documentGeometryChanged, this, qOverload<>(&QWidget::update));
}

void RKWebTransparentView::setDelegate(RKWebCaptureController *controller)
{
    if (mDelegate)
        disconnect(mDelegate, nullptr, this, nullptr);
    mDelegate = controller;
    if (controller)
        connect(controller, &RKCaptureManager::areasChanged, this, qOverload<>(&QWidget::update));
    // Runs for a null controller too, so areas painted for the previous one disappear.
    update();
}

// Computed anew on each call because scrolling changes it: with the page scrolled down by 200,
// widget point (10, 50) becomes document point (10, 250).
QTransform RKWebTransparentView::toDocument() const
{
    const QPointF origin = mWebView ? mWebView->visibleDocumentRect().topLeft() : QPointF();
    return QTransform::fromTranslate(origin.x(), origin.y());
}

void RKWebTransparentView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), mBgColor);
    if (!mDelegate)
        return;
    // The areas draw in the page's document coordinates, y down: a flip of the context's y-up space and
    // a move by the part of the page scrolled away.
    platform::GraphicsContext context(&painter, height());
    const QPointF origin = toDocument().map(QPointF());
    // With height 600 and a scroll of 200, document y 250 becomes 600 + 200 - 250 = 550 in y-up
    // space, which is 50 below the widget's top.
    context.concatTransform(QTransform(1, 0, 0, -1, -origin.x(), height() + origin.y()));
    mDelegate->drawObjects(QRectF(), context);
}

bool RKWebTransparentView::event(QEvent *event)
{
    if (!mDelegate)
        return QWidget::event(event);
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // The keys that move and remove areas are the layer's while it has the keys, not the menus'.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down ||
            key == Qt::Key_Delete || key == Qt::Key_Backspace || key == Qt::Key_Escape) {
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress, which the
            // case below passes to the controller.
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Enter:
    case QEvent::Leave: {
        // Precedes the button filter, so a right or middle press also takes the keyboard focus.
        if (event->type() == QEvent::MouseButtonPress)
            setFocus(Qt::MouseFocusReason);
        if (const auto *mouse = dynamic_cast<const QMouseEvent *>(event)) {
            // Only the left button marks; a move outside the layer is not the layer's.
            if (mouse->type() != QEvent::MouseMove && mouse->button() != Qt::LeftButton)
                return true;
            // Moves with a button held pass even outside the layer, so a drag can continue beyond
            // its edge.
            if (mouse->type() == QEvent::MouseMove && mouse->buttons() == Qt::NoButton &&
                !rect().contains(mouse->position().toPoint()))
                return true;
        }
        const std::optional<RKEvent> converted = RKEvent::fromQtEvent(event, toDocument());
        if (!converted)
            return QWidget::event(event);
        switch (converted->type()) {
        case RKEvent::Type::LeftMouseDown:
            mDelegate->mouseDown(*converted);
            break;
        case RKEvent::Type::LeftMouseDragged:
            mDelegate->mouseDragged(*converted);
            update();
            break;
        case RKEvent::Type::LeftMouseUp:
            mDelegate->mouseUp(*converted);
            break;
        case RKEvent::Type::MouseMoved:
            mDelegate->mouseMoved(*converted);
            break;
        case RKEvent::Type::MouseEntered:
            mDelegate->mouseEntered(*converted);
            break;
        case RKEvent::Type::MouseExited:
            mDelegate->mouseExited(*converted);
            break;
        case RKEvent::Type::KeyDown:
            mDelegate->keyDown(*converted);
            break;
        case RKEvent::Type::KeyUp:
            mDelegate->keyUp(*converted);
            break;
        default:
            return QWidget::event(event);
        }
        event->accept();
        return true;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

// Sent to the focus proxy, the child widget that takes the view's input; without one the wheel
// does nothing here.
void RKWebTransparentView::wheelEvent(QWheelEvent *event)
{
    // The page scrolls under the layer.
    if (mWebView && mWebView->focusProxy())
        QApplication::sendEvent(mWebView->focusProxy(), event);
}
