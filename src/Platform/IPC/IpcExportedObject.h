#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

namespace platform {

// What one side serves over the link: a table of named operations, each taking a fixed number of
// arguments. Calls of any other name, or with another number of arguments, are refused; no call reaches
// code that was not put in the table.
class IpcExportedObject {
public:
    using Operation = std::function<QVariant(const QVariantList &arguments)>;

    // What an operation answers to refuse a call it cannot carry out: the caller's call fails with the text.
    static QVariant failure(const QString &reason);

    void addOperation(const QString &name, int argumentCount, Operation operation);

    bool respondsTo(const QString &name) const { return mOperations.contains(name); }
    QStringList operationNames() const { return mOperations.keys(); }

    // The operation's answer; false with the reason when the call is not in the table or was refused.
    bool invoke(const QString &name, const QVariantList &arguments, QVariant &result, QString *error) const;

private:
    struct Entry {
        int argumentCount = 0;
        Operation operation;
    };
    QHash<QString, Entry> mOperations;
};

} // namespace platform
