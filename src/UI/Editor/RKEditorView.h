#pragma once

#include "Engine/RKEditorViewProtocol.h"

#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QTransform>
#include <QWidget>
#include <optional>

class RKEditorViewController;
class QScrollArea;

// The canvas on which the active image document is shown and edited. Its own coordinates ("view
// coordinates") have y growing upwards from its bottom edge, one unit a canvas unit at the current zoom;
// the widget's pixels are flipped into them once, here. The image transform is a translation that centres
// the canvas in the view. Events go to the controller, which hands them to the engine.
class RKEditorView : public QWidget, public RKEditorViewProtocol {
    Q_OBJECT

public:
    explicit RKEditorView(RKEditorViewController *controller, QWidget *parent = nullptr);
    ~RKEditorView() override;

    RKEditorViewController *controller() const { return mEditorController; }

    // Zoom as a factor (1 = 100 %), from the controller's percentage.
    double zoom() const;
    // The widget's size for the canvas at the current zoom (at least the visible area of a scroll area).
    void updateFrame();

    QRectF canvas() const { return mCanvasBounds; }
    void setCanvas(const QRectF &rect) { mCanvasBounds = rect; }
    // Image coordinates to view coordinates; none while no loaded document is active.
    std::optional<QTransform> imageTransform();
    QPointF convertPointToImageCoordinate(QPointF viewPoint);
    // A widget pixel position in view coordinates, and back.
    QPointF viewPointFromWidget(QPointF widgetPoint) const;
    QPointF widgetPointFromView(QPointF viewPoint) const;
    bool isScrollerVisible() const;
    bool isHandScrolling() const { return mIsHandCursor; }

    void setRubberbandSelectionRect(const QRectF &rect) override;
    QRectF rubberbandRect() const override { return mRubberbandRect; }
    void updateViewDuringRubberbandSelection(QPointF point) override;
    QWidget *getTextBoxWithRect(const QRectF &) override { return nullptr; }
    void finishEditing() override;
    // Redraws a rectangle given in image coordinates; the whole view for a null rectangle.
    void setNeedsDisplayInDocumentRect(const QRectF &rect) override;
    void setHighlighted(bool highlighted);

    // The files of a drag the canvas takes: existing pictures with an accepted extension, or document
    // packages; empty when any file of the list is refused, or when two or more come without a pinned
    // document.
    static QStringList acceptedDropFiles(const QStringList &paths, bool documentPinned);
    // Whether a drop can go to the active document at all.
    static bool acceptsDrops();
    bool isHighlighted() const { return highlighted; }

    // The grey behind the canvas.
    static QColor backgroundColor() { return QColor(38, 38, 38); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QScrollArea *scrollArea() const;
    QTransform widgetToView() const;
    void showEngineCursor();

    RKEditorViewController *mEditorController = nullptr;
    QRectF mCanvasBounds;
    bool mIsMouseDown = false;
    bool mIsHandCursor = false;
    QPoint startPt;
    QPoint startOrigin;
    bool highlighted = false;
    QRectF mRubberbandRect;
};
