/*
 * Keeps a table of named operations and runs one on request, checking the name first and the
 * argument count second, so an operation runs only with the count it was added with. An operation
 * refuses by returning a wrapper type private to this code. The invoke method recognises that
 * type, moves its text into the error and clears the result.
 */
#include "Platform/IPC/IpcExportedObject.h"

namespace platform {

namespace {
// A refusal travels inside the answer as a value of its own type, which the link never carries.
struct IpcOperationFailure {
    QString reason;
};
} // namespace

} // namespace platform

Q_DECLARE_METATYPE(platform::IpcOperationFailure)

namespace platform {

QVariant IpcExportedObject::failure(const QString &reason)
{
    return QVariant::fromValue(IpcOperationFailure{reason});
}

void IpcExportedObject::addOperation(const QString &name, int argumentCount, Operation operation)
{
    // Inserting under a name already in the table replaces the earlier operation and its count.
    mOperations.insert(name, Entry{argumentCount, std::move(operation)});
}

bool IpcExportedObject::invoke(const QString &name, const QVariantList &arguments, QVariant &result,
                               QString *error) const
{
    const auto it = mOperations.constFind(name);
    if (it == mOperations.cend()) {
        if (error)
            *error = QStringLiteral("operation \"%1\" is not in the protocol").arg(name);
        return false;
    }
    if (arguments.size() != it->argumentCount) {
        if (error)
            *error = QStringLiteral("operation \"%1\" takes %2 arguments, not %3")
                         .arg(name)
                         .arg(it->argumentCount)
                         .arg(arguments.size());
        return false;
    }
    result = it->operation(arguments);
    // The type decides, not the content, so an answer that is an ordinary string is never mistaken
    // for a refusal.
    if (result.metaType() == QMetaType::fromType<IpcOperationFailure>()) {
        if (error)
            *error = result.value<IpcOperationFailure>().reason;
        result = QVariant();
        return false;
    }
    return true;
}

} // namespace platform
