#include "Plugins/Shared/RKPluginSite.h"

QVariantMap pluginSiteInfo(const QString &siteId, const QString &siteName, const QStringList &requiredKeys)
{
    return {{kPublishSiteId, siteId}, {kSiteName, siteName}, {kSiteURL, siteId}, {kRequiredServiceKeys, requiredKeys}};
}
