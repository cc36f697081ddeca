#pragma once

#include "Engine/Layer/RKBaseLayer.h"

#include <functional>

// A document's layer: it keeps no pixels and tells its owner each rectangle that changed, in document
// coordinates. The owner (the document, and through it the engine) asks the view to repaint; the view
// maps the rectangle through its own zoom and offset. No layer repaints a widget itself.
class RKRelayLayer : public RKBaseLayer {
public:
    using Relay = std::function<void(const QRectF &rect)>;

    RKRelayLayer() = default;
    explicit RKRelayLayer(Relay relay) : mRelay(std::move(relay)) {}

    void setRelay(Relay relay) { mRelay = std::move(relay); }
    // Adds the rectangle to the dirty area and passes it on; empty rectangles are not passed on.
    void invalidateRect(const QRectF &rect) override;

private:
    Relay mRelay;
};
