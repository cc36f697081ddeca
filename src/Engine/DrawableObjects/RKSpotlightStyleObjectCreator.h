#pragma once

#include "Engine/RKBaseEventHandler.h"
#include "Engine/RKCreatorProtocol.h"

class RKHighlightLayerEngine;

// Makes the spotlight's backdrop over the document's picture, styled from the spotlight panel.
class RKSpotlightStyleObjectCreator : public RKBaseEventHandler, public RKCreatorProtocol {
public:
    explicit RKSpotlightStyleObjectCreator(RKHighlightLayerEngine *layerEngine);

    QString className() const override { return QStringLiteral("RKSpotlightStyleObjectCreator"); }
    RKPropertiesHandler *getPropertiesHandler() const { return propertiesHandler(); }
    // Nothing without a flat picture in the active document.
    void createObject() override;

private:
    RKHighlightLayerEngine *mDatasource;
};
