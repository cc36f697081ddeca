#pragma once

#include "Engine/RKBaseEventHandler.h"
#include "Engine/RKCreatorProtocol.h"
#include "Engine/RKObjectCreatorDataSource.h"
#include "Platform/Graphics/BezierPath.h"

#include <functional>
#include <optional>

#include <QPoint>

class RKDrawableObject;

// Every tool cursor image has its hot spot here.
inline constexpr QPoint kCursorHotspot{8, 31};

// The base of the creators that draw one annotation with the mouse: it holds the object being drawn,
// lets the space bar move it while it is dragged out, and stands as data source for the space dragger,
// whose only selected object is the pending one. Everything else it asks of its own data source.
class RKBaseCreator : public RKBaseEventHandler, public RKCreatorProtocol, public RKObjectCreatorDataSource {
public:
    explicit RKBaseCreator(RKObjectCreatorDataSource *dataSource);
    ~RKBaseCreator() override;

    QString className() const override { return QStringLiteral("RKBaseCreator"); }

    std::shared_ptr<RKDrawableObject> pendingObject() const override { return mPendingObject; }
    void setPendingObject(std::shared_ptr<RKDrawableObject> object) override;
    // Invalidates the pending object's area and drops it.
    void removePendingObject();
    void drawPendingObject(platform::GraphicsContext &context) override;
    void drawSelectedState(platform::GraphicsContext &context) override;
    void cleanUpDanglingObject() override;

    virtual bool needsSpaceDrag() { return true; }
    std::shared_ptr<RKEventHandler> spaceDragger() const { return mSpaceDragger; }
    void setSpaceDragger(std::shared_ptr<RKEventHandler> dragger) { mSpaceDragger = std::move(dragger); }

    // A tool cursor from the application's images, with the shared hot spot.
    static QCursor toolCursorNamed(const QString &imageName);
    // The cursor image of the tools that outline an area (marquee, crop, spotlight) by its shape kind.
    static QString areaCursorImageNameForShapeType(int32_t shapeType);

    void keyDown(const RKEvent &event) override;
    void keyUp(const RKEvent &event) override;
    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;

    // As the space dragger's data source: the pending object is the selection; the rest is the
    // creator's own data source's.
    RKAnnotationList getSelectedObjects() const override;
    RKAnnotationList getAnnotations() const override;
    QWidget *getView() const override;
    QPointF convertPointFromWindow(QPointF point) const override;
    void setNeedsDisplayInRect(const QRectF &rect) override;
    std::shared_ptr<RKUndoManager> getActiveUndoManager() const override;
    RKCursorController *cursorManager() const override;
    RKEventManager *getEventManager() const override;
    std::shared_ptr<RKBaseLayer> layerForKey(const QString &key) override;
    double zoomFactor() const override;
    bool guideLinesNeeded() const override;
    QRectF activeCursorRectangle() const override;

protected:
    // The data source's undo manager switched on or off, when there is one.
    void enableUndo() const;
    void disableUndo() const;
    void setToolCursor() const;
    void switchToCrosshairCursor() const;
    // The first resize drag of the guide lines starts again.
    static void markFirstResizeDrag();
    // Guide lines for the pending object alone, when the data source wants them.
    void createGuidelinesForPendingObject();
    // The guide lines cleared and their area redrawn.
    void clearGuidelines();
    // The style the tool's panel holds for a new object, and its shadow; empty without a panel.
    QVariantMap toolProperties() const;
    QVariantMap toolShadowProperties() const;
    // Hands the object to the data source with the tool's action information.
    void addToDataSource(const std::shared_ptr<RKDrawableObject> &object);

    // Lines and arrows built click by click: the setter makes a path (or none) the pending object's.
    using CanonicalPathSetter = std::function<void(const std::optional<platform::BezierPath> &)>;
    // Moves the rubber band of the path to the point and hands the path to the pending object.
    void moveClickedPathRubberBand(platform::BezierPath &path, QPointF point, bool round, bool orthogonal,
                                   const CanonicalPathSetter &setter);
    // Ends the path the clicks built: the pending object takes it finished (or none when it is not
    // valid), undo registration comes back on and the path is gone.
    void finishClickedPath(std::optional<platform::BezierPath> &path, const CanonicalPathSetter &setter);
    // The object in progress given up because another kind was chosen in the panel.
    void giveUpForChangedKind();

private:
    std::shared_ptr<RKDrawableObject> mPendingObject;
    std::shared_ptr<RKEventHandler> mSpaceDragger;
    bool mSpaceNeeded = true;
};

// The tool property naming the tool a new annotation records as its own.
inline const QString kToolActionId = QStringLiteral("kToolActionId");
