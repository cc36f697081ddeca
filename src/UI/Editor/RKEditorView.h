#pragma once

#include "Engine/RKEditorViewProtocol.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QTimer>
#include <QTransform>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class RKEditorViewController;
class RKTextEditing;
class RKTextboxDelegate;
class RKTextEditorView;
class QMimeData;
class QPainter;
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

    // Widget units per canvas unit: the controller's percentage (halved on a high-density window) times
    // the view's own scale.
    double zoom() const;

    // The view's own scale, kept within [0.25, 25]; 1 unless its own scale operations changed it.
    double scale() const { return _scale; }
    static constexpr double minimumScale() { return 0.25; }
    static constexpr double maximumScale() { return 25.0; }
    // Scales by the factor about a point in view coordinates (the visible centre without one).
    void zoomViewByFactor(double factor, QPointF centre);
    void zoomViewByFactor(double factor);
    void zoomViewToAbsoluteScale(double scale);
    void zoomViewToFitRect(const QRectF &rect);
    void zoomViewToRect(const QRectF &rect);
    void zoomIn() { zoomViewByFactor(2.0); }
    void zoomOut() { zoomViewByFactor(0.5); }
    void zoomToActualSize() { zoomViewToAbsoluteScale(1.0); }
    void zoomFitInWindow();
    void zoomWithScrollWheelDelta(double delta, QPointF centre);
    // The centre of the visible part in view coordinates, and scrolling a view point there.
    QPointF centredPointInDocView() const;
    void scrollPointToCentre(QPointF centre);

    // A pinch: the magnification since the last event and the gesture's phase (1 begins, 8 ends, 0 in
    // between). On the newest systems only every tenth event changes the zoom, by twice its amount.
    void magnifyWithEvent(double magnification, int phase);
    // The scroll area's frame changed: fit again unless the user chose the zoom.
    void changeFrameIfNeeded();

    // A picture the view holds and does not draw; a change redraws the rectangle (the whole view for a
    // null one).
    QImage image() const { return _image; }
    void setImage(const QImage &image, const QRectF &dirtyRect = QRectF());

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
    // The library documents of a drag's "ravik" payload (collection key first, then document keys): whether
    // one of them has the media type, and those that have it, in order.
    static bool validateDragForDocuments(const QStringList &list, int mediaType);
    static QStringList filterDocumentFromList(const QStringList &list, int mediaType);
    // The operations the canvas offers for a drag it starts: none inside the application, only a copy
    // outside it, so a drop elsewhere never removes anything here.
    static Qt::DropActions draggingSourceOperationMaskForLocal(bool local);
    // Whether a drop can go to the active document at all.
    static bool acceptsDrops();
    // Files dropped on the first start's empty canvas (its hint invites them) go into the library: which
    // files it takes, and the import, which answers whether it started.
    struct LibraryDrop {
        std::function<bool(const QString &path)> accepts;
        std::function<bool(const QStringList &paths)> import;
    };
    void setLibraryDrop(LibraryDrop drop) { mLibraryDrop = std::move(drop); }
    bool isHighlighted() const { return highlighted; }

    // In-place text editing: the canvas draws the text being edited over the annotation and passes it its
    // keys and input method events until the edit ends. The frame is in document coordinates.
    void beginTextEditing(RKTextEditing *dataSource, const QString &text, const QRectF &frame,
                          double rotation, bool drawVerticalCenterText);
    // Answers the text to keep.
    QString endTextEditing();
    // The same for the in-place editor: the frame, whether the box grows with its text, and who hears of
    // the end of the edit, when the text is back in the annotation.
    bool beginTextEditing(RKTextEditing *target, RKTextboxDelegate *delegate, const QRectF &frame,
                          double rotation, bool drawVerticalCenterText, bool growsWithText) override;
    void editedTextMouse(QPointF point, bool extend, bool dragged, int clickCount) override;
    bool editedTextContainsPoint(QPointF point) const override;
    RKTextEditorView *textEditor() const { return mTextEditor.get(); }

    // The grey behind the canvas.
    static QColor backgroundColor() { return QColor(38, 38, 38); }
    // False while printing: the grey around the canvas is left out of a printout.
    static bool drawsToScreen(const QPainter &painter);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void enterEvent(QEnterEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QScrollArea *scrollArea() const;
    QTransform widgetToView() const;
    void showEngineCursor();
    void watchScrollArea();
    // The paths a drop adds: library documents by their packages, or files; empty when refused.
    QStringList dropPaths(const QMimeData *data, bool forDrop) const;
    void drawFirstLaunchHint(QPainter &painter);
    // Redraws where the text being edited was drawn last and where it is drawn now.
    void updateEditedText();
    // The selected text dragged out as plain text, offered for copying only.
    void dragSelectedTextOut();
    // A drag of plain text from elsewhere while a text is typed; and whether it is over the text's box.
    bool isTextDrag(const QDropEvent &event) const;
    bool isOverEditedText(const QDropEvent &event);
    // The files of a drag that go into the library: only while the first start's hint is shown.
    QStringList libraryDropFiles(const QDropEvent &event) const;

    RKEditorViewController *mEditorController = nullptr;
    // The image transform the last paint used: a request in document coordinates maps through it.
    std::optional<QTransform> mPaintedTransform;
    QRectF mCanvasBounds;
    bool mIsMouseDown = false;
    // Where the pointer last was in a press or drag, in view coordinates.
    QPointF mLastPressedPoint;
    bool mIsHandCursor = false;
    QPoint startPt;
    QPoint startOrigin;
    bool highlighted = false;
    QRectF mRubberbandRect;
    double _scale = 1.0;
    int mZoomEventOccurenceCounter = 0;
    QImage _image;
    QPointer<QObject> mWatchedScrollArea; // as a QObject: it may be half destroyed when we go
    std::unique_ptr<RKTextEditorView> mTextEditor;
    // Blinks the caret of the text being edited.
    QTimer *mCaretTimer = nullptr;
    RKTextboxDelegate *mTextDelegate = nullptr;
    bool mFinishingText = false;
    QRectF mEditedTextRect;
    // A press on the selected text: a drag from it takes the text out, a release puts the caret there.
    bool mPendingTextDrag = false;
    QPointF mTextDragFrom;
    LibraryDrop mLibraryDrop;
};

// The drag type of library documents.
inline const QString kLibraryPasteboardType = QStringLiteral("ravik");
