/*
 * Asks the shared session for the signed-in user's record and answers its "blogs" list; without a
 * record the request fails with the session's error, while an empty list still completes, without
 * "BlogList".
 */
#include "Plugins/Tumblr/RKBlogFetcher.h"

#include "Plugins/Tumblr/BFTumblrSession.h"

void RKBlogFetcher::performRequest()
{
    RKRequest::performRequest();
    platform::Error error;
    const std::optional<QVariantMap> user =
        BFTumblrSession::sharedTumblrSession()->requestForUserInfo(&error);
    if (!user) {
        requestFailedWithError(error);
        return;
    }
    const QVariantList blogs = user->value(QStringLiteral("blogs")).toList();
    requestCompletedWithInfo(blogs.isEmpty() ? QVariantMap()
                                             : QVariantMap{{QStringLiteral("BlogList"), blogs}});
}
