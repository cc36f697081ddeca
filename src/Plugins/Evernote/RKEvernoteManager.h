#pragma once

#include "NetworkInteraction/RKSiteInterface.h"

#include <QObject>

// The Evernote sharing plug-in: its site and the request class of each request type it serves.
class RKEvernoteManager : public QObject, public RKSiteInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID RKSiteInterface_iid)
    Q_INTERFACES(RKSiteInterface)

public:
    RKEvernoteManager();
    static RKEvernoteManager *sharedEvernoteManager();

    QVariantMap getSiteInfo() override;
    bool isRequestThreadSafe(int64_t) override { return true; }
    RKRequestFactory classForRequest(int64_t requestType) override;
};
