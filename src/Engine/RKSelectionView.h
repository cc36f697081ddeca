#pragma once

#include <QCursor>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <memory>
#include <optional>

class RKEvent;
class RKEventHandler;
class QScreen;
class RKSelectionView;

namespace platform {
class GraphicsContext;
}

// Draws for a selection view and names its cursor.
class RKSelectionViewDelegate {
public:
    virtual ~RKSelectionViewDelegate() = default;
    // The rectangle is in the coordinates the delegate works in (global screen coordinates once the view
    // has a translation); the context is already moved there.
    virtual void drawRect(const QRectF &rect, RKSelectionView *view, platform::GraphicsContext &context) = 0;
    virtual std::optional<QCursor> currentCursor() const = 0;
    virtual QRectF activeCursorRectangle() const = 0;
};

// The transparent view filling one capture overlay window, one per screen. It owns no content: its view
// delegate draws and names the cursor, and every mouse and key event goes to its event-handling delegate.
// The capture tools work in one space over all screens, so the view shifts its drawing, invalidations and
// mouse locations by its translation, the origin of its screen in global screen coordinates (y up from
// the bottom of the main display). The view's own coordinates are y up from its bottom edge.
class RKSelectionView : public QWidget {
public:
    explicit RKSelectionView(const QRect &frame = {}, QWidget *parent = nullptr);
    ~RKSelectionView() override;

    QPointF translation() const { return mTranslation; }
    void setTranslation(QPointF translation) { mTranslation = translation; }
    RKSelectionViewDelegate *viewDelegate() const { return mViewDelegate; }
    void setViewDelegate(RKSelectionViewDelegate *delegate) { mViewDelegate = delegate; }
    std::shared_ptr<RKEventHandler> mEventHandlingDelgate() const { return mEventHandlingDelegate.lock(); }
    void setMEventHandlingDelgate(const std::shared_ptr<RKEventHandler> &delegate)
    {
        mEventHandlingDelegate = delegate;
    }

    // Marks the rectangle (view coordinates), and with a translation the same rectangle moved back by it.
    void setNeedsDisplayInRect(const QRectF &rect);
    // Where a rectangle of the delegate's space lies in the widget (top-down, rounded outwards, one pixel
    // more each way for what anti-aliasing spills past a shape's edge).
    QRect widgetRectForScreenRect(const QRectF &rect) const;
    // Without a view, the current mouse location in global screen coordinates once the view has a
    // translation; else the point in the view, as given.
    QPointF convertPointFromView(QPointF point, const QWidget *view) const;
    // The mouse location in global screen coordinates, y up from the bottom of the main display.
    static QPointF globalMouseLocation();

    void resetCursorRects();
    void setDefaultCursor();
    // Whether the view shifts by its translation: on the systems whose overlays are one per screen.
    static bool usesTranslation();
    // The translation of a view filling the screen: its bottom-left corner in global screen coordinates.
    static QPointF translationForScreen(const QScreen *screen);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    // Sends the event made from a Qt event to the event-handling delegate; dropped without one.
    void forward(const QEvent *event);
    QRect widgetRect(const QRectF &viewRect) const;

    RKSelectionViewDelegate *mViewDelegate = nullptr;
    std::weak_ptr<RKEventHandler> mEventHandlingDelegate;
    QPointF mTranslation;
};
