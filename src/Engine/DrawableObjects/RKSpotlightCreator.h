#pragma once

#include "Engine/RKCommonCreator.h"

class RKBindable;

// The spotlight tool: areas drawn on its own layer engine stay sharp while the rest of the picture shows
// the blurred, tinted backdrop (or, inverted, the other way round). Applying it draws that appearance
// into the flattened picture. The panel follows the backdrop and the one selected area.
class RKSpotlightCreator : public RKCommonCreator {
public:
    using RKCommonCreator::RKCommonCreator;

    QString className() const override { return QStringLiteral("RKSpotlightCreator"); }

    RKLayerEngine::ToolTable getTools() override;
    RKLayerEngine::ToolTable getHighlightTools() override;
    void startExecution() override;
    bool shouldDrawMarchingAnts() const override { return true; }
    bool isAppearanceFinalProduct() const override { return true; }

    bool isSpotlightAreaSelected() const;
    bool shouldInvertHighlightEnabled() const { return isSpotlightAreaSelected(); }
    void invertSelection(bool invert) override;
    void invertSelection();
    void flagsChanged(const RKEvent &event) override;
    void shapeSelectionChanged();
    RKHighlightLayerEngine *getDatasource() const { return layerEngine(); }
    void updateUndoEnabledState(bool enabled);
    bool flattenImage() override;
    void addSpotlightObject();

    void objectDidModify(const std::shared_ptr<RKDrawableObject> &object, int modification) override;
    void handleObjectSelection();
    static bool isBackgroundObject(const RKDrawableObject *object);

private:
    RKBindable *panelBindable() const;
    void bind(RKBindable *a, RKBindable *b);
    void unbind(RKBindable *a, RKBindable *b);
};
