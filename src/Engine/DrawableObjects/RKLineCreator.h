#pragma once

#include "Engine/DrawableObjects/RKBaseCreator.h"
#include "Platform/Graphics/BezierPath.h"

#include <optional>

class RKLineObject;

// The line tool: a straight line or a brace is dragged out in one gesture (Shift keeps a straight line
// horizontal or vertical); a cornered line is built click by click with a rubber band to the pointer
// and finished by a double click. Undo registration is off until the line is added or given up.
class RKLineCreator : public RKBaseCreator {
public:
    explicit RKLineCreator(RKObjectCreatorDataSource *dataSource);
    ~RKLineCreator() override;

    QString className() const override { return QStringLiteral("RKLineCreator"); }

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseMoved(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void keyDown(const RKEvent &event) override;

    std::optional<QCursor> cursor() const override;
    static QString cursorImageNameForLineType(int32_t lineType);
    bool needsSpaceDrag() override;
    void cleanUpDanglingObject() override;

    void terminateLineCreation();
    void endPathCreation();
    void appendPathForCornerLineAtPoint(QPointF point, const RKEvent &event);
    void setLinePath(const std::optional<platform::BezierPath> &path) { mPath = path; }
    const std::optional<platform::BezierPath> &linePath() const { return mPath; }

private:
    int32_t toolLineType() const;
    bool isCornered() const { return mLineType == 1 || mLineType == 2; }
    std::shared_ptr<RKLineObject> newLineOfType(int32_t lineType);
    CanonicalPathSetter canonicalPathSetter() const;

    int32_t mLineType = 0;
    std::optional<platform::BezierPath> mPath;
};
