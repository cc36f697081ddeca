#pragma once

class QTransform;

namespace platform {
class GraphicsContext;
}

// Marks a handler that creates annotations: choosing it among the tools resigns the previous creator
// and begins this one. Its operations are those of the event handler.
class RKCreatorProtocol {
public:
    virtual ~RKCreatorProtocol() = default;

    // The object being drawn, drawn under a transform (the layer engines' views at a zoom).
    virtual void drawPendingObjectWithTransformation(const QTransform &, platform::GraphicsContext &) {}
    // Makes the creator's object at once, without a gesture (the style objects of a highlight).
    virtual void createObject() {}
    // Whether what the creator draws over the document belongs in pictures rendered of it (the
    // spotlight's appearance does, the crop tool's covering does not).
    virtual bool isAppearanceFinalProduct() const { return false; }
};
