#pragma once

#include "Engine/RKAnnotationsContainer.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QRectF>

// The smart guide lines the handlers ask for while they move, resize and create. The editor installs
// the object that computes and draws them; without one, handlers simply draw no guides.
class RKGuideLines {
public:
    virtual ~RKGuideLines() = default;

    static RKGuideLines *shared();
    // The object stays owned by the caller, who removes it (nullptr) before it goes away.
    static void setShared(RKGuideLines *guideLines);

    virtual void cleanAllLines() = 0;
    // Where the lines drawn last lie; empty when none were, and then nothing is to be repainted (an empty
    // rectangle asks the view for all of it).
    virtual QRectF refreshBounds() const = 0;
    virtual void resetRefreshBounds() = 0;
    // Type 1 while moving, 0 while resizing, rotating, editing points or creating; answers whether any
    // guide was made.
    virtual bool createGuidelinesForType(int type, const RKAnnotationList &candidates,
                                         const RKAnnotationList &selectedObjects) = 0;
    virtual void isFirstResizeDrag(bool first) = 0;
    // The lines of the drag under way, over the document drawn on the screen.
    virtual void drawGuidelines(platform::GraphicsContext &context) const = 0;
};
