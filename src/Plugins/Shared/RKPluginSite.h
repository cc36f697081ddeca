#pragma once

#include "NetworkInteraction/RKRequest.h"
#include "NetworkInteraction/RKSiteInterface.h"

#include <memory>

// The site description of a sharing plug-in, with the service keys it needs (a plug-in whose keys are
// missing still registers; the program shows its site unavailable, with the reason).
QVariantMap pluginSiteInfo(const QString &siteId, const QString &siteName, const QStringList &requiredKeys);

template <class Request>
RKRequestFactory requestFactory()
{
    return [] { return std::static_pointer_cast<RKRequest>(std::make_shared<Request>()); };
}
