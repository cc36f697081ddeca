#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class IAction;
class RKEventManager;
class RKObjectCreatorDataSource;

// Every id's serving object: tools' handlers and creators, and one-shot actions. Choosing an id whose
// entry is a handler makes it the top of the editor's handler stack.
class RKActionManager {
public:
    RKActionManager(const QString &toolListPath, RKObjectCreatorDataSource *dataSource,
                    RKEventManager *eventManager);

    void addActionObject(const std::shared_ptr<IAction> &object, const QString &actionId);
    std::shared_ptr<IAction> getActionHandlerWithId(const QString &actionId) const;
    void executeAction(const std::optional<QString> &actionId, const QVariantMap &info = {});
    void updateAction(const std::optional<QString> &actionId, const QVariantMap &info);
    std::shared_ptr<IAction> updateSessionOfActionId(const std::optional<QString> &actionId);
    std::optional<QString> currentActionId() const { return mActionId; }
    const QMap<QString, std::shared_ptr<IAction>> &actionTable() const { return mActionTable; }

private:
    void loadActions(const QString &toolListPath, RKObjectCreatorDataSource *dataSource);

    QMap<QString, std::shared_ptr<IAction>> mActionTable;
    std::optional<QString> mActionId;
    RKEventManager *mEventManager = nullptr;
};
