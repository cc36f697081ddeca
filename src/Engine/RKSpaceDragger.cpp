/*
 * Moves a half-drawn object while its creator, the next handler on the stack, waits underneath.
 * Each drag step is repeated on the creator's press point. Mouse-up and Escape take the dragger
 * off the stack and then reach the creator, while releasing Space gives the creator its drawing
 * back. Drawing and pendingObject are passed down too.
 */
#include "Engine/RKSpaceDragger.h"

#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"

void RKSpaceDragger::mouseDragged(const RKEvent &event)
{
    if (!dragStep(event))
        return;
    // Without this shift the creator would go on shaping from the old press point, away from the
    // moved object.
    if (auto *creator = dynamic_cast<RKBaseEventHandler *>(nextEventHandler().get()))
        creator->moveMousedownBy(dragOffset());
}

void RKSpaceDragger::mouseUp(const RKEvent &event)
{
    // The pop unlinks the creator below: take it first.
    const auto creator = nextEventHandler();
    RKDragger::mouseUp(event);
    if (creator)
        creator->mouseUp(event);
}

void RKSpaceDragger::keyDown(const RKEvent &event)
{
    if (event.keyCode() != kEscapeKeyCode)
        return;
    const auto creator = nextEventHandler();
    // Popped before the key is forwarded, so the creator handles Escape with the dragger already
    // gone.
    popFromOwningStack();
    if (creator)
        creator->keyDown(event);
}

void RKSpaceDragger::keyUp(const RKEvent &event)
{
    if (event.keyCode() != kSpaceKeyCode)
        return;
    const auto creator = nextEventHandler();
    if (creator)
        creator->keyUp(event);
    // Popped last here: the creator hears the key-up while the dragger is still on the stack.
    popFromOwningStack();
}

std::shared_ptr<RKDrawableObject> RKSpaceDragger::pendingObject() const
{
    const auto creator = nextEventHandler();
    return creator ? creator->pendingObject() : nullptr;
}

void RKSpaceDragger::drawPendingObject(platform::GraphicsContext &context)
{
    if (const auto creator = nextEventHandler())
        creator->drawPendingObject(context);
}

void RKSpaceDragger::drawSelectedState(platform::GraphicsContext &context)
{
    if (const auto creator = nextEventHandler())
        creator->drawSelectedState(context);
}

void ravikRegisterRKSpaceDragger()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKSpaceDragger"),
                                              RKEngineClassRegistry::entryFactoryOf<RKSpaceDragger>());
}
