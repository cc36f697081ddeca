#pragma once

#include <memory>

class RKCanvasObject;
class RKImageObject;

// Objects sized to the editor's active document, for the style objects of the layer engines' tools.
class RKLayerUtility {
public:
    // A new canvas object covering the document's canvas rectangle; none without a canvas. The
    // document's own canvas object is neither copied nor changed.
    static std::shared_ptr<RKCanvasObject> getCanvasObjectToFitLayer();
    // A new image object holding the document's flat picture, over the picture's extent; none without one.
    static std::shared_ptr<RKImageObject> getImageObjectToFitLayer();
};
