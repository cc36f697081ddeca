#pragma once

#include "Engine/RKCommonCreator.h"

// The crop tool: areas drawn on its own layer engine, everything outside them (inverted: inside them)
// covered in the crop colour. Applying it crops the picture to the first area's part inside the canvas,
// or cuts that part out when inverted, and flattens the document. What it draws over the document never
// goes into a rendered picture.
class RKCropCreator : public RKCommonCreator {
public:
    using RKCommonCreator::RKCommonCreator;

    QString className() const override { return QStringLiteral("RKCropCreator"); }

    RKLayerEngine::ToolTable getTools() override;
    RKLayerEngine::ToolTable getHighlightTools() override;
    int getLayerConfiguration() const override { return RKLayerEngine::kLayerSingleObject; }
    bool shouldDrawMarchingAnts() const override { return true; }
    void startExecution() override;
    bool isAppearanceFinalProduct() const override { return false; }
    // With the size panel beside the pointer while an area is drawn or resized.
    void configureLayerEngine() override;

    bool isCropAreaSelected() const;
    bool shouldInvertHighlightEnabled() const { return isCropAreaSelected(); }
    void invertSelection(bool invert) override;
    void invertSelection();
    void flagsChanged(const RKEvent &event) override;
    bool flattenImage() override;
    // Area id 1 keeps the first area, 2 cuts it out.
    void cropImageWithArea(int areaId);
    void addCropEffectWithProperties(const QVariantMap &properties);
    // The rectangle's origin is the canvas's new centre, its size the canvas's new size; undoable.
    void setCanvasWithRect(const QRectF &rect);
};
