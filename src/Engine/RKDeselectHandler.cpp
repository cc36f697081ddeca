#include "Engine/RKDeselectHandler.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKEngine.h"

void RKDeselectHandler::setAnnotation(const std::shared_ptr<RKDrawableObject> &annotation)
{
    mAnnotation = annotation;
    mIsSelected = annotation && annotation->selectionState();
}

void RKDeselectHandler::deselectIfNeeded()
{
    auto *engine = dynamic_cast<RKEngine *>(dataSource());
    if (!engine || !mAnnotation || !mIsSelected)
        return;
    engine->deSelectAnnotations({mAnnotation});
    const RKAnnotationList remaining = engine->selectedObjects();
    if (remaining.size() == 1)
        remaining.first()->changeSelectionKnobTo(1);
}

void RKDeselectHandler::finish()
{
    deselectIfNeeded();
    mAnnotation.reset();
    mIsSelected = false;
    popFromOwningStack();
}

void RKDeselectHandler::mouseDragged(const RKEvent &event)
{
    RKBaseEventHandler::mouseDragged(event);
    finish();
}

void RKDeselectHandler::mouseUp(const RKEvent &event)
{
    RKBaseEventHandler::mouseUp(event);
    finish();
}
