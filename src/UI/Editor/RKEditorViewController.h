#pragma once

#include <QObject>
#include <QRectF>

class QWidget;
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

private:
    RKEvent inImageCoordinates(const RKEvent &event) const;

    RKEditorView *mEditorView = nullptr;
    double mImageScaleFactor = 100.0;
    bool mFirstLaunch = false;
};
