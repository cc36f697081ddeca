#pragma once

#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKBaseCreator.h"
#include "Platform/Graphics/BezierPath.h"

class RKShapeObject;

// The shape tool: rectangle-like kinds are dragged out corner to corner (Shift makes them square), a
// polygon is built click by click with a rubber band to the pointer, and a freehand shape follows the
// dragged mouse. Undo registration is off while a shape is drawn, so its addition is one undo step.
class RKShapeObjectCreator : public RKBaseCreator {
public:
    explicit RKShapeObjectCreator(RKObjectCreatorDataSource *dataSource);
    ~RKShapeObjectCreator() override;

    QString className() const override { return QStringLiteral("RKShapeObjectCreator"); }

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseMoved(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void keyDown(const RKEvent &event) override;
    void flagsChanged(const RKEvent &event) override;

    void terminatePolyShapeCreation();
    void cleanUpDanglingObject() override;
    void drawPendingObject(platform::GraphicsContext &context) override;
    void drawPendingObjectWithTransformation(const QTransform &transformation,
                                             platform::GraphicsContext &context) override;
    void drawSelectedState(platform::GraphicsContext &context) override;

    std::optional<QCursor> cursor() const override;
    // The cursor image of a shape kind.
    static QString cursorImageNameForShapeType(int32_t shapeType);
    bool needsSpaceDrag() override;
    void createGuideline();
    void setShapePath(const platform::BezierPath &path) { mShapePath = path; }
    const platform::BezierPath &shapePath() const { return mShapePath; }

    // A shape made from stored basic properties (the helper's remembered capture area); null for a kind
    // it cannot make.
    std::shared_ptr<RKShapeObject> getObjectWithInfo(const QVariantMap &info);

protected:
    // The shape of a kind, as the kinds table makes it; null for an unknown kind.
    virtual std::shared_ptr<RKShapeObject> newShapeOfType(int32_t shapeType) const;
    // A new, empty shape of the class this creator makes.
    virtual std::shared_ptr<RKShapeObject> shapeClass() const;
    int32_t toolShapeType() const;
    std::shared_ptr<RKShapeObject> pendingShape() const;
    // How the kind being drawn is made.
    RKCreationStyle creation() const;
    void giveLayersToPendingShape();

private:
    void addPolygonVertex(QPointF point, int clickCount);

    platform::BezierPath mShapePath;
    int32_t mCurrentShape = 0;
    // Where the pointer last moved, in window coordinates, for the rubber band after a modifier change.
    QPointF mLastMovedWindowPoint;
};
