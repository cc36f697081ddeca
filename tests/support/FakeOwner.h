/*
 * Exports one handler for each owner operation; a call is logged, passed to onCall if set, then
 * answered from a map keyed by operation name. A test builds the object, calls registerName() and
 * reads calls afterwards.
 */
#pragma once

#include "Capture/RKCaptureProtocols.h"
#include "Platform/IPC/IpcExportedObject.h"
#include "Platform/IPC/IpcServer.h"

#include <QVariantList>
#include <functional>
#include <memory>

// The main application's end of the link as the helper sees it: serves every owner operation, records
// each call in order and answers what the test sets.
class FakeOwner {
public:
    struct Call {
        QString operation;
        QVariantList arguments;
    };

    // The handlers capture this, so the object must stay where it was built and outlive the calls.
    FakeOwner()
    {
        auto object = std::make_shared<platform::IpcExportedObject>();
        for (const QString &operation : RKCaptureProcessOwner::operations) {
            // Each colon in the name stands for one argument: "a:b:" takes two.
            const int count = int(operation.count(QLatin1Char(':')));
            object->addOperation(operation, count, [this, operation](const QVariantList &arguments) {
                calls.push_back({operation, arguments});
                if (onCall)
                    onCall(operation, arguments);
                // Looked up after onCall, which can therefore still set this call's answer.
                // Without an entry the result is an invalid QVariant.
                return answers.value(operation);
            });
        }
        mObject = object;
    }

    bool registerName()
    {
        server = platform::IpcServer::registerName(kRavikOwnerConnectionName, mObject);
        return server != nullptr;
    }

    QList<Call> callsOf(const QString &operation) const
    {
        QList<Call> found;
        for (const Call &call : calls)
            if (call.operation == operation)
                found.append(call);
        return found;
    }

    std::vector<Call> calls;
    QVariantMap answers;
    std::function<void(const QString &, const QVariantList &)> onCall;
    std::shared_ptr<platform::IpcServer> server;

private:
    std::shared_ptr<platform::IpcExportedObject> mObject;
};
