/*
 * Small helpers shared by the sharing plug-ins: the site description, the sign-in window and the
 * common end of restore and sign-out requests.
 */
#include "Plugins/Shared/RKPluginSite.h"

#include <QWidget>

QVariantMap pluginSiteInfo(const QString &siteId, const QString &siteName, const QStringList &requiredKeys)
{
    // The site's id doubles as its URL.
    return {{kPublishSiteId, siteId},
            {kSiteName, siteName},
            {kSiteURL, siteId},
            {kRequiredServiceKeys, requiredKeys}};
}

QWidget *loginWindowOfRequest(const RKRequest &request)
{
    // A missing entry, or an object that is no widget, gives null.
    return qobject_cast<QWidget *>(
        request.requestInfo().value(QStringLiteral("LoginWindow")).value<QObject *>());
}

bool endRestoreOrSignOut(RKRequest &request, int64_t type, const std::function<bool()> &restore,
                         const std::function<void()> &signOut)
{
    if (type == kRestoreLoginRequest) {
        if (restore())
            request.requestCompletedWithInfo({});
        else
            request.requestFailedWithError({});
        return true;
    }
    if (type == kLogoutRequest) {
        signOut();
        request.requestCompletedWithInfo({});
        return true;
    }
    // The request has not been completed or failed here, so the caller still has to do it.
    return false;
}
