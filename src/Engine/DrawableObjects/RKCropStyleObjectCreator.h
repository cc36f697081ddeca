#pragma once

#include "Engine/RKBaseEventHandler.h"
#include "Engine/RKCreatorProtocol.h"

class RKHighlightLayerEngine;

inline const QString kCropBackgroundColorKey = QStringLiteral("kCropBackgroundColorKey");

// Makes the crop tool's covering: a canvas over the document's canvas in the panel's crop colour, shown
// around the crop areas so that the user sees what goes.
class RKCropStyleObjectCreator : public RKBaseEventHandler, public RKCreatorProtocol {
public:
    explicit RKCropStyleObjectCreator(RKHighlightLayerEngine *layerEngine);

    QString className() const override { return QStringLiteral("RKCropStyleObjectCreator"); }
    RKPropertiesHandler *getPropertiesHandler() const { return propertiesHandler(); }
    // Nothing without an active document.
    void createObject() override;

private:
    RKHighlightLayerEngine *mDatasource;
};
