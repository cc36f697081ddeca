/*
 * Carries out the flatten command. The active handler gets the first chance, and the engine
 * flattens the document only when there is no handler or its flattenImage() returns false. The
 * handler's clean-up, the end notification and the release of the flat picture follow in either
 * case.
 */
#include "Engine/Actions/RKFlattenAction.h"

#include "Document/RKImageDocument.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEventHandler.h"
#include "Platform/Foundation/NotificationCenter.h"

void RKFlattenAction::executeActionWithInfo(const QVariantMap &)
{
    RKEngine *source = engine();
    if (!source)
        return;
    const auto handler = source->getActiveEventHandler();
    if (!handler || !handler->flattenImage())
        source->flattenDocument(source->getActiveDocument());
    if (handler)
        handler->cleanUpDanglingObject();
    platform::NotificationCenter::defaultCenter().post(kFlattenActionDidEndNotification, this);
    // 1 is the mode RKToolAction sets. The flat picture is still there while the notification is
    // being posted.
    if (const auto document = source->activeImageDocument(); document && document->selectedAction() == 1)
        document->setFlatImage(QImage());
}

void ravikRegisterRKFlattenAction()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKFlattenAction"),
                                              RKEngineClassRegistry::entryFactoryOf<RKFlattenAction>());
}
