/*
 * Maps action ids to the objects that serve them and runs those objects by id. The table is filled
 * from a property list at construction and can be extended afterwards. Executing an id first makes
 * it current, which resigns the previous handler, begins the new one and places it on the event
 * manager's stack, and then runs the action with the caller's info.
 */
#include "Engine/RKActionManager.h"

#include "Engine/RKCreatorProtocol.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEventHandler.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKToolListKeys.h"
#include "Platform/Foundation/PropertyList.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTools)

namespace {

bool isCreatorOrDummy(const std::shared_ptr<IAction> &entry)
{
    return entry && (dynamic_cast<RKCreatorProtocol *>(entry.get()) ||
                     entry->className() == QLatin1String("RKDummyHandler"));
}

} // namespace

RKActionManager::RKActionManager(const QString &toolListPath, RKObjectCreatorDataSource *dataSource,
                                 RKEventManager *eventManager)
    : mEventManager(eventManager)
{
    loadActions(toolListPath, dataSource);
}

void RKActionManager::loadActions(const QString &toolListPath, RKObjectCreatorDataSource *dataSource)
{
    const QVariantMap list = platform::PropertyList::readFile(toolListPath).toMap();
    // A file that reads as an empty map also ends here, and the table stays empty.
    if (list.isEmpty()) {
        qCWarning(lcTools) << "no actions: the tool list" << toolListPath << "cannot be read";
        return;
    }
    for (const QVariant &value : list.value(kActions).toList()) {
        const QVariantMap entry = value.toMap();
        const QString actionId = entry.value(kActionID).toString();
        const QString className = entry.value(kActionObject).toString();
        if (actionId.isEmpty())
            continue;
        auto object = RKEngineClassRegistry::createEntry(className, dataSource);
        if (!object) {
            qCWarning(lcTools) << "action" << actionId << "skipped: no class" << className;
            continue;
        }
        addActionObject(object, actionId);
    }
}

// A later object under the same id replaces the earlier one; a null object leaves the table as it
// was.
void RKActionManager::addActionObject(const std::shared_ptr<IAction> &object, const QString &actionId)
{
    if (object)
        mActionTable.insert(actionId, object);
}

std::shared_ptr<IAction> RKActionManager::getActionHandlerWithId(const QString &actionId) const
{
    return mActionTable.value(actionId);
}

// Returns null for an absent or unknown id, and then the current id and the handler stack stay as
// they were.
std::shared_ptr<IAction> RKActionManager::updateSessionOfActionId(const std::optional<QString> &actionId)
{
    const std::shared_ptr<IAction> entry = actionId ? mActionTable.value(*actionId) : nullptr;
    const std::shared_ptr<IAction> previous = mActionId ? mActionTable.value(*mActionId) : nullptr;
    // The objects are compared, not the ids, so choosing the current entry again does not restart
    // it. An entry that is neither a creator nor the dummy leaves the previous handler begun.
    if (isCreatorOrDummy(entry) && entry != previous) {
        if (auto *handler = dynamic_cast<RKEventHandler *>(previous.get()))
            handler->resignEventHandler();
        if (auto *handler = dynamic_cast<RKEventHandler *>(entry.get()))
            handler->beginEventHandler();
    }
    if (!entry)
        return nullptr;
    mActionId = actionId;
    if (auto handler = std::dynamic_pointer_cast<RKEventHandler>(entry); handler && mEventManager) {
        // Handlers the tool left over itself (an in-place text edit between presses) go with it.
        if (const auto *before = dynamic_cast<RKEventHandler *>(previous.get());
            before && mEventManager->holds(before))
            for (int i = 0; i < 16 && mEventManager->currentEventHandler().get() != before; ++i)
                mEventManager->popEventHandler();
        // Once the loop has uncovered the previous handler, this pop takes it off too, so the new
        // handler replaces it instead of lying above it.
        mEventManager->popEventHandler();
        mEventManager->pushEventHandler(handler);
    }
    return entry;
}

void RKActionManager::executeAction(const std::optional<QString> &actionId, const QVariantMap &info)
{
    if (const auto entry = updateSessionOfActionId(actionId))
        entry->executeActionWithInfo(info);
}

// Reads the table directly, so an update neither changes the current id nor touches the handler
// stack.
void RKActionManager::updateAction(const std::optional<QString> &actionId, const QVariantMap &info)
{
    if (!actionId)
        return;
    const auto entry = mActionTable.value(*actionId);
    if (entry && entry->respondsToUpdateAction())
        entry->updateActionWithInfo(info);
}
