#pragma once

#include "Platform/Foundation/Error.h"

#include <QVariantList>
#include <QVariantMap>

class QWidget;
class RKAccount;

// How an account tells whoever started an operation (the publish flow, a sheet, a settings view) how it
// ended; always on the main thread.
class RKAppPublishDelegate {
public:
    virtual ~RKAppPublishDelegate() = default;

    virtual void didEndWithInfo(const QVariantMap &info, RKAccount *sender) = 0;
    virtual void didErrorOccured(const platform::Error &error, RKAccount *sender) = 0;
    // Some items of an upload failed: one row per failed item ({"ErrorDetails", "FailedDocTitle",
    // "PublishDocument"}), and the result of the items that did reach the service, in the form
    // didEndWithInfo() takes, so what was uploaded is recorded and not sent again.
    virtual void didErrorOccuredWhileUpload(const QVariantList &errorDetails, const QVariantMap &succeeded,
                                            RKAccount *sender) = 0;
    virtual bool shouldCancelUpload() = 0;
    virtual QWidget *getAppWindow() { return nullptr; }
};
