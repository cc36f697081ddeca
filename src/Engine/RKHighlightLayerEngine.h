#pragma once

#include "Engine/RKLayerEngine.h"
#include "Engine/RKToolListKeys.h"

// A layer engine whose objects are areas cut out of a covering: style objects spread over the whole
// document (the crop tool's background, the spotlight's blurred copy) are drawn everywhere but inside the
// areas, or, inverted, only inside them. With highlight configuration 2 the covering comes and goes by
// itself with the areas.
class RKHighlightLayerEngine : public RKLayerEngine {
public:
    static constexpr int kAutomaticHighlight = 2;

    RKHighlightLayerEngine() = default;
    QString className() const override { return QStringLiteral("RKHighlightLayerEngine"); }

    void setHighlightStyleTools(const ToolTable &tools);
    void executeToolWithInfo(const QVariantMap &info) override;
    void setHighlightConfiguration(int configuration) { mHighlightConfig = configuration; }
    int highlightConfiguration() const { return mHighlightConfig; }
    void setHighlightState(bool on);
    bool highlightState() const { return mHighlightStyleState; }
    void setShouldInvertHighlight(bool invert);
    bool shouldInvertHighlight() const { return mShouldInvertHighlight; }

    void addHighlightStyleObject(const std::shared_ptr<RKDrawableObject> &object);
    RKAnnotationList getHighlightStyleObjects() const { return mHighlightStyleobjects; }
    void removeStylObject(const std::shared_ptr<RKDrawableObject> &object);

    RKAnnotationList getAnimatingObjects() const override;
    bool shouldStopMarchingAntAnimationOnObjectDrag() const override;

    void cleanup() override;
    void keyDown(const RKEvent &event) override;
    void mouseMoved(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void addObject(const std::shared_ptr<RKDrawableObject> &object) override;
    using RKLayerEngine::addObject;
    void removeObject(const std::shared_ptr<RKDrawableObject> &object) override;
    void drawPendingObject(platform::GraphicsContext &context) override;
    void drawInRect(const QRectF &rect, platform::GraphicsContext &context) override;
    using RKLayerEngine::drawInRect;

    void handleHighlightDrawingInRect(const QRectF &rect, platform::GraphicsContext &context);
    void handleInvertHighlightDrawingInRect(const QRectF &rect, platform::GraphicsContext &context);
    void drawStyleObjectInRect(const QRectF &rect, platform::GraphicsContext &context);
    void addInvertClipsForDrawingBackgroundStyleObject(platform::GraphicsContext &context);

private:
    void updateStyleObjects();
    void switchHighlightOnWhileDrawing();

    RKAnnotationList mHighlightStyleobjects;
    ToolTable mStyleobjectTools;
    int mHighlightConfig = kAutomaticHighlight;
    bool mHighlightStyleState = false;
    bool mShouldInvertHighlight = false;
};
