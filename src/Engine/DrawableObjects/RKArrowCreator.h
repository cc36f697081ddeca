#pragma once

#include "Engine/DrawableObjects/RKBaseCreator.h"
#include "Platform/Graphics/BezierPath.h"

#include <optional>

class RKStraightArrow;

// The arrow tool: a straight arrow is dragged from its start to its end (Shift keeps it horizontal or
// vertical); a curved or polyline arrow is built click by click with a rubber band to the pointer and
// finished by a double click. Undo registration is off until the arrow is added or given up.
class RKArrowCreator : public RKBaseCreator {
public:
    explicit RKArrowCreator(RKObjectCreatorDataSource *dataSource);
    ~RKArrowCreator() override;

    QString className() const override { return QStringLiteral("RKArrowCreator"); }

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseMoved(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void keyDown(const RKEvent &event) override;

    void drawPendingObject(platform::GraphicsContext &context) override;
    std::optional<QCursor> cursor() const override;
    static QString cursorImageNameForArrowType(int32_t arrowType);
    bool needsSpaceDrag() override;
    void cleanUpDanglingObject() override;

    void terminateArrowCreation();
    void appendPathForCornerArrowAtPoint(QPointF point, const RKEvent &event);
    void setArrowPath(const std::optional<platform::BezierPath> &path) { mPath = path; }
    const std::optional<platform::BezierPath> &arrowPath() const { return mPath; }

private:
    int32_t toolArrowType() const;
    bool isBuiltByClicks() const { return mArrowStyle == 1 || mArrowStyle == 2; }
    std::shared_ptr<RKStraightArrow> pendingArrow() const;
    CanonicalPathSetter canonicalPathSetter() const;

    int32_t mArrowStyle = 0;
    std::optional<platform::BezierPath> mPath;
};
