#include "Platform/Foundation/UndoManager.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <iterator>

Q_LOGGING_CATEGORY(lcUndo, "ravik.undo")

namespace platform {

UndoManager::UndoManager() : mTimerContext(std::make_unique<QObject>())
{
    // Groups close when the main event loop comes round; a manager made on a worker (a document that
    // loads on the library's queue) would otherwise wait for a loop that never runs.
    if (QCoreApplication *application = QCoreApplication::instance())
        mTimerContext->moveToThread(application->thread());
}

UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(const void *target, Action action)
{
    Doomed doomed;
    if (!isUndoRegistrationEnabled() || !action)
        return;
    if (mOpenGroups.empty()) {
        if (!mGroupsByEvent) {
            qCWarning(lcUndo) << "undo registered outside a group while grouping by event is off; ignored";
            return;
        }
        beginUndoGrouping();
        mEventGroupOpen = true;
        scheduleEventGroupClose();
    }
    // A new change makes the steps that were undone unreachable.
    if (!mIsUndoing && !mIsRedoing) {
        doomed = std::move(mRedoStack);
        mRedoStack.clear();
        ++mChangeCount;
    }
    Entry entry;
    entry.target = target;
    entry.action = std::move(action);
    mOpenGroups.back()->entries.push_back(std::move(entry));
}

void UndoManager::beginUndoGrouping()
{
    mOpenGroups.push_back(std::make_unique<Group>());
}

void UndoManager::endUndoGrouping()
{
    Doomed doomed;
    if (mOpenGroups.empty()) {
        qCWarning(lcUndo) << "endUndoGrouping without an open group";
        return;
    }
    std::unique_ptr<Group> group = std::move(mOpenGroups.back());
    mOpenGroups.pop_back();
    if (!mOpenGroups.empty()) {
        if (!group->isEmpty()) {
            Entry entry;
            entry.group = std::move(group);
            mOpenGroups.back()->entries.push_back(std::move(entry));
        }
        return;
    }
    mEventGroupOpen = false;
    if (group->isEmpty())
        return;
    if (mIsUndoing)
        mRedoStack.push_back(std::move(group));
    else
        mUndoStack.push_back(std::move(group));
    trimToLevels(doomed);
}

void UndoManager::scheduleEventGroupClose()
{
    QTimer::singleShot(0, mTimerContext.get(), [this] { closeGroupAtEndOfEvent(); });
}

void UndoManager::closeGroupAtEndOfEvent()
{
    if (!mEventGroupOpen)
        return;
    if (mOpenGroups.size() == 1) {
        endUndoGrouping();
        return;
    }
    // Someone left a nested group open across events; close ours once they are done.
    qCWarning(lcUndo) << "undo groups still open at the end of an event:" << mOpenGroups.size();
    scheduleEventGroupClose();
}

void UndoManager::disableUndoRegistration()
{
    ++mDisableCount;
}

void UndoManager::enableUndoRegistration()
{
    if (mDisableCount == 0) {
        qCWarning(lcUndo) << "enableUndoRegistration without a matching disable";
        return;
    }
    --mDisableCount;
}

bool UndoManager::canUndo() const
{
    if (!mUndoStack.empty())
        return true;
    return !mOpenGroups.empty() && !mOpenGroups.front()->isEmpty();
}

bool UndoManager::canRedo() const
{
    return !mRedoStack.empty();
}

void UndoManager::undo()
{
    if (mOpenGroups.size() == 1)
        endUndoGrouping();
    if (!mOpenGroups.empty()) {
        qCWarning(lcUndo) << "undo with nested groups still open; ignored";
        return;
    }
    reverseLastStep(true);
}

void UndoManager::redo()
{
    if (mOpenGroups.size() == 1)
        endUndoGrouping();
    if (!mOpenGroups.empty()) {
        qCWarning(lcUndo) << "redo with nested groups still open; ignored";
        return;
    }
    reverseLastStep(false);
}

void UndoManager::reverseLastStep(bool undoing)
{
    auto &from = undoing ? mUndoStack : mRedoStack;
    if (from.empty() || mIsUndoing || mIsRedoing)
        return;
    std::unique_ptr<Group> step = std::move(from.back());
    from.pop_back();

    // What the step's actions register is the reverse step; it lands on the other stack.
    (undoing ? mIsUndoing : mIsRedoing) = true;
    beginUndoGrouping();
    mOpenGroups.back()->actionName = step->actionName;
    performGroup(*step);
    endUndoGrouping();
    (undoing ? mIsUndoing : mIsRedoing) = false;
}

void UndoManager::performGroup(Group &group)
{
    for (auto it = group.entries.rbegin(); it != group.entries.rend(); ++it) {
        if (it->group)
            performGroup(*it->group);
        else if (it->action)
            it->action();
    }
}

void UndoManager::removeAllActions()
{
    Doomed undoSteps = std::move(mUndoStack);
    Doomed redoSteps = std::move(mRedoStack);
    Doomed openGroups = std::move(mOpenGroups);
    mUndoStack.clear();
    mRedoStack.clear();
    mOpenGroups.clear();
    mEventGroupOpen = false;
    mDisableCount = 0;
}

void UndoManager::removeTarget(Group &group, const void *target, std::vector<Entry> &doomed)
{
    auto &entries = group.entries;
    for (Entry &entry : entries) {
        if (entry.group)
            removeTarget(*entry.group, target, doomed);
    }
    const auto kept = std::stable_partition(entries.begin(), entries.end(), [target](const Entry &entry) {
        return entry.group ? !entry.group->isEmpty() : entry.target != target;
    });
    std::move(kept, entries.end(), std::back_inserter(doomed));
    entries.erase(kept, entries.end());
}

void UndoManager::removeAllActionsWithTarget(const void *target)
{
    std::vector<Entry> doomedEntries;
    Doomed doomedSteps;
    for (auto *stack : {&mUndoStack, &mRedoStack}) {
        for (auto &group : *stack)
            removeTarget(*group, target, doomedEntries);
        const auto kept =
            std::stable_partition(stack->begin(), stack->end(),
                                  [](const std::unique_ptr<Group> &group) { return !group->isEmpty(); });
        std::move(kept, stack->end(), std::back_inserter(doomedSteps));
        stack->erase(kept, stack->end());
    }
    for (auto &group : mOpenGroups)
        removeTarget(*group, target, doomedEntries);
}

void UndoManager::setActionName(const QString &actionName)
{
    if (!mOpenGroups.empty())
        mOpenGroups.front()->actionName = actionName;
    else if (!mUndoStack.empty())
        mUndoStack.back()->actionName = actionName;
}

QString UndoManager::undoActionName() const
{
    if (!mOpenGroups.empty() && !mOpenGroups.front()->isEmpty())
        return mOpenGroups.front()->actionName;
    return mUndoStack.empty() ? QString() : mUndoStack.back()->actionName;
}

QString UndoManager::redoActionName() const
{
    return mRedoStack.empty() ? QString() : mRedoStack.back()->actionName;
}

void UndoManager::setLevelsOfUndo(int levels)
{
    Doomed doomed;
    mLevelsOfUndo = std::max(0, levels);
    trimToLevels(doomed);
}

void UndoManager::trimToLevels(Doomed &doomed)
{
    if (mLevelsOfUndo == 0)
        return;
    for (auto *stack : {&mUndoStack, &mRedoStack}) {
        const auto excess = static_cast<std::ptrdiff_t>(stack->size()) - mLevelsOfUndo;
        if (excess > 0) {
            std::move(stack->begin(), stack->begin() + excess, std::back_inserter(doomed));
            stack->erase(stack->begin(), stack->begin() + excess);
        }
    }
}

} // namespace platform
