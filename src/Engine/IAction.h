#pragma once

#include <QString>
#include <QVariantMap>

// What every entry of the id table answers: tools' handlers and creators as well as one-shot actions.
class IAction {
public:
    virtual ~IAction() = default;

    virtual QString className() const = 0;
    // Runs the entry with the caller's info (empty when the caller gave none).
    virtual void executeActionWithInfo(const QVariantMap &info) = 0;
    // New options for a running tool; actions take none.
    virtual bool respondsToUpdateAction() const { return false; }
    virtual void updateActionWithInfo(const QVariantMap &) {}
};
