#pragma once

#include "Engine/RKAnnotationsContainer.h"
#include "Engine/RKObjectCreatorDataSource.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <memory>

class QWidget;
class RKBaseLayer;
class RKCaptureShapeObject;
class RKUndoManager;
class RKViewLayer;

namespace platform {
class GraphicsContext;
}

inline const QString RKAreaSelectionCountModified = QStringLiteral("RKAreaSelectionCountModified");

// The areas of one capture session, in the order they were marked: capture shapes in the page's document
// coordinates (y down), an element's information in each area's info. Every addition and removal one at a
// time is announced, so the browser's Capture button follows the count. The session's undo manager keeps
// the steps the handlers register.
class RKCaptureManager : public QObject, public RKObjectCreatorDataSource {
    Q_OBJECT

public:
    using Area = std::shared_ptr<RKCaptureShapeObject>;

    explicit RKCaptureManager(QObject *parent = nullptr);
    ~RKCaptureManager() override;

    QString className() const override { return QStringLiteral("RKCaptureManager"); }
    // The view the areas are drawn on; a new drawing layer comes with a new view.
    void setTargetView(QWidget *view);
    QWidget *getView() const override { return mTargetView; }
    std::shared_ptr<RKBaseLayer> layerForKey(const QString &key) override;
    std::shared_ptr<RKUndoManager> getActiveUndoManager() const override { return mUndoManager; }
    double zoomFactor() const override { return 1.0; }
    RKAnnotationList getAnnotations() const override { return annotations(); }
    RKAnnotationList getSelectedObjects() const override { return annotations(); }

    // Only capture shapes are areas.
    void addObject(const std::shared_ptr<RKDrawableObject> &area) override;
    void removeObject(const std::shared_ptr<RKDrawableObject> &area) override;
    using RKObjectCreatorDataSource::addObject;
    void removeObjectAtIndex(int index);
    void insertObject(const Area &area, int index);
    const QList<Area> &selectedObjects() const { return mPathObjectContainer; }
    RKAnnotationList annotations() const;
    int indexOfObject(const std::shared_ptr<RKDrawableObject> &area) const;
    int getNumberOfAreaSelcted() const { return int(mPathObjectContainer.size()); }
    // Each area, in the order marked, with its selection state over it.
    void drawObjects(const QRectF &rect, platform::GraphicsContext &context) const;
    // Empties the list and the undo history without announcing it (the session ends).
    void clearPreviosSession();

signals:
    void areasChanged();

protected:
    void setNeedsDisplay();

private:
    void announce();

    QList<Area> mPathObjectContainer;
    QPointer<QWidget> mTargetView;
    std::shared_ptr<RKViewLayer> mViewLayer;
    std::shared_ptr<RKUndoManager> mUndoManager;
};
