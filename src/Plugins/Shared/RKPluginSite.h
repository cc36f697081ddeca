#pragma once

#include "NetworkInteraction/RKRequest.h"
#include "NetworkInteraction/RKSiteInterface.h"

#include <functional>
#include <memory>

class QWidget;

// The site description of a sharing plug-in, with the service keys it needs (a plug-in whose keys are
// missing still registers; the program shows its site unavailable, with the reason).
QVariantMap pluginSiteInfo(const QString &siteId, const QString &siteName, const QStringList &requiredKeys);

// The window a sign-in request shows its sheet on ("LoginWindow"); none when it was given none.
QWidget *loginWindowOfRequest(const RKRequest &request);

// Ends a restore (completed when the kept sign-in is there, else failed without an error) or a sign-out
// of a session that keeps one sign-in; false for a request of another type, which is left alone.
bool endRestoreOrSignOut(RKRequest &request, int64_t type, const std::function<bool()> &restore,
                         const std::function<void()> &signOut);

template <class Request> RKRequestFactory requestFactory()
{
    return [] { return std::static_pointer_cast<RKRequest>(std::make_shared<Request>()); };
}
