#pragma once

#include "NetworkInteraction/RKSiteInterface.h"

#include <QObject>

// The Google Drive sharing plug-in: its site and the request class of each request type it serves.
class RKGoogleDriveManager : public QObject, public RKSiteInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID RKSiteInterface_iid)
    Q_INTERFACES(RKSiteInterface)

public:
    RKGoogleDriveManager();
    static RKGoogleDriveManager *sharedGoogleDriveManager();

    QVariantMap getSiteInfo() override;
    bool isRequestThreadSafe(int64_t) override { return true; }
    RKRequestFactory classForRequest(int64_t requestType) override;
};
