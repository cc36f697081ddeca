#pragma once

#include "NetworkInteraction/RKSiteRequestBase.h"
#include "Plugins/Shared/RKPluginHttp.h"

#include <atomic>

// Posts one exported picture or movie to the chosen blog, signed with the session, over HTTPS, and
// answers the post's address.
class RKTumblrPhotoUploader : public RKSiteRequestBase {
public:
    void performRequest() override;
    void cancelRequest() override;

    // "video" for a movie (a file of a video type), else "photo".
    static QString itemType(const QString &path);
    // The post address of the blog of the address given.
    static QUrl uploadBlogURL(const QString &blogUrl);

private:
    RKPluginHttp uploadRequest;
};
