#pragma once

#include "NetworkInteraction/RKSiteRequestBase.h"
#include "Plugins/Shared/RKPluginHttp.h"

// Uploads one exported file into a folder of the person's Drive (the top when no folder is given), named
// and described as the person named and described its item, and answers its web address.
class RKGoogleDriveSharing : public RKSiteRequestBase {
public:
    void performRequest() override;

private:
    RKPluginHttp mHttp;
};

inline const QString kPublishImageUrl = QStringLiteral("PublishImageUrl");
inline const QString kPublishDocumentKey = QStringLiteral("PublishDocument");
inline const QString kCopyURLToClipboardKey = QStringLiteral("CopyURLToClipBoard");
