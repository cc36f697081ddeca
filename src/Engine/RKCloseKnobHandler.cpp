/*
 * Ends a close-box press by removing at most one object and leaving the handler stack, and
 * registers the handler by class name.
 */
#include "Engine/RKCloseKnobHandler.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKObjectCreatorDataSource.h"

#include <algorithm>

void RKCloseKnobHandler::mouseUp(const RKEvent &)
{
    if (RKObjectCreatorDataSource *source = dataSource()) {
        const RKAnnotationList objects = source->objectContainer();
        // With A open and B and C closed, B is removed and C stays.
        const auto closed = std::find_if(objects.cbegin(), objects.cend(),
                                         [](const auto &object) { return object && object->isClosed(); });
        if (closed != objects.cend())
            source->removeObject(*closed);
    }
    // The pop happens even when nothing was removed.
    if (RKEventManager *manager = getEventManager())
        manager->popEventHandler();
}

void ravikRegisterRKCloseKnobHandler()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKCloseKnobHandler"),
                                              RKEngineClassRegistry::entryFactoryOf<RKCloseKnobHandler>());
}
