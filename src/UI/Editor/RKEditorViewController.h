#pragma once

#include "Document/RKDocumentKeys.h"

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <array>
#include <memory>

class QScrollArea;
class RKDocument;
class QWidget;

inline constexpr double kMaximumZoomPercentage = 800.0;
class RKEditorView;
class RKEvent;

namespace platform {
class GraphicsContext;
}

// Between the canvas view and the editing engine: mouse events reach the engine with their location in
// the document's image coordinates, key events as they are, and the canvas draws the active document
// through the engine.
class RKEditorViewController : public QObject {
    Q_OBJECT

public:
    explicit RKEditorViewController(QObject *parent = nullptr);

    RKEditorView *editorView() const { return mEditorView; }
    void setEditorView(RKEditorView *view);

    // The view's events; mouse locations are in the view's own coordinates (y up).
    void mouseDown(const RKEvent &event);
    void mouseDragged(const RKEvent &event);
    void mouseUp(const RKEvent &event);
    void mouseMoved(const RKEvent &event);
    void keyDown(const RKEvent &event);
    void keyUp(const RKEvent &event);
    void flagsChanged(const RKEvent &event);
    // The document's part under a rectangle in image coordinates.
    void drawRect(const QRectF &rect, platform::GraphicsContext &context);

    // The zoom in percent (100 at start).
    double imageScaleFactor() const { return mImageScaleFactor; }
    void setImageScaleFactor(double percent);
    bool isFirstLaunch() const { return mFirstLaunch; }
    void setFirstLaunch(bool firstLaunch) { mFirstLaunch = firstLaunch; }
    void finishEditing() {}

    // Zoom. The steps are single-precision numbers, as stored.
    static const std::array<float, 13> &zoomValues();
    // The step index, -1 when the percentage is not a step (after a fit).
    int zoomButtonValue() const { return mZoomButtonValues; }
    bool isZoomedByUser() const { return mIsZoomedByUser; }
    void setIsZoomedByUser(bool byUser) { mIsZoomedByUser = byUser; }
    static int setZoomButtonValueLessThanValue(double percentage);
    static int setZoomButtonValueMoreThanValue(double percentage);
    void zoomIn();
    void zoomOut();
    void zoomToActualSize();
    // Fits the canvas into the visible area of the scroll area around the view.
    void zoomToFit();
    // Shrinks a canvas that does not fit; one that fits keeps its percentage.
    void magnifySize(QSizeF canvas, QSizeF fit);
    // An arbitrary percentage; below 12.5 changes nothing.
    void changeZoomTo(double percentage);
    // A step by index; -1 fits.
    void setZoomRatio(double index);
    bool isZoomInEnabled() const;
    bool isZoomOutEnabled() const;

    // Showing a document. Codes: 0 loaded, 1 still loading, 2 the load failed, 3 the canvas was resized.
    void loadDocument(const std::shared_ptr<RKDocument> &document, int code);
    void unload();
    void clearEditorImage();
    std::shared_ptr<RKDocument> currentDocument() const { return mCurrentDocument; }
    bool isLoaded() const { return mIsLoaded; }
    // The picture shown in place of the canvas ("loading", "fileCorrupt"); empty when the canvas shows.
    QString loadingImageName() const { return mLoadingImageName; }
    // The centre of what is visible, as a ratio of the canvas view, kept by the active document.
    void updateScrollPointRatioOfActiveDocument();
    void loadScrollPointFromActiveDocument();

    // Edit commands, each one engine action; the tool id is the active tool's when the shell has one.
    void setActiveToolId(const QString &toolId) { mActiveToolId = toolId; }
    void copySelectedItems();
    void cutSelectedItems();
    void deleteSelectedItems();
    void duplicateSelectedItems();
    void pasteSelectedItems();
    bool shouldCopyEnabled() const;
    bool shouldCutEnabled() const;
    bool shouldPasteEnabled() const;
    bool shouldDeleteEnabled() const;
    bool shouldDuplicateEnabled() const;
    void invertSelection();
    bool shouldInvertHighlightEnabled() const;
    void selectAllAnnotations();

private:
    QVariantMap operationInfo(int type) const;
    bool documentReady() const;
    QScrollArea *scrollArea() const;
    QSizeF visibleSize() const;

    RKEvent inImageCoordinates(const RKEvent &event) const;

    RKEditorView *mEditorView = nullptr;
    double mImageScaleFactor = 100.0;
    int mZoomButtonValues = 6;
    bool mIsZoomedByUser = false;
    bool mFirstLaunch = false;
    QString mActiveToolId;
    std::shared_ptr<RKDocument> mCurrentDocument;
    QString mLoadingImageName;
    bool mIsLoaded = false;
};
