/*
 * Loads the built sharing plug-ins one after the other and compares what each says of itself with
 * a table: its identifier, its display name and the request types it serves. A type outside the
 * table must yield no factory, so one served too many fails just like one missing.
 */
#include "NetworkInteraction/RKSiteInterface.h"
#include "NetworkInteraction/RKSiteRequest.h"

#include <gtest/gtest.h>

#include <QPluginLoader>

namespace {

// The sharing plug-ins as the program's loader finds them in the build's plug-in folder.
RKSiteInterface *plugin(const char *file)
{
    auto *loader = new QPluginLoader(QStringLiteral(RAVIK_PLUGIN_FOLDER "/") + QString::fromLatin1(file));
    // Null when the file cannot be loaded or its root object does not implement RKSiteInterface.
    return qobject_cast<RKSiteInterface *>(loader->instance());
}

TEST(SharingPluginsTest, EachPluginNamesItsSiteAndServesTheRequestTypesOfItsService)
{
    struct Case {
        const char *file;
        const char *site;
        const char *name;
        std::vector<int64_t> served;
    };
    // Tumblr is the one without type 10.
    const Case cases[] = {
        {"GoogleDriveSharing.so", "GoogleDrive", "Google Drive", {1, 2, 5, 9, 10, 11}},
        {"TumblrSharing.so", "Tumblr", "Tumblr", {1, 2, 5, 9, 11}},
        {"EvernoteSharing.so", "Evernote", "Evernote", {1, 2, 5, 9, 10, 11}},
    };
    for (const Case &c : cases) {
        RKSiteInterface *site = plugin(c.file);
        ASSERT_NE(site, nullptr) << c.file;
        QVariantMap info = site->getSiteInfo();
        EXPECT_EQ(info.value(kPublishSiteId).toString(), QString::fromLatin1(c.site));
        // Whatever the key's name suggests, the value is the site's identifier and not a web
        // address.
        EXPECT_EQ(info.value(kSiteURL).toString(), QString::fromLatin1(c.site));
        EXPECT_EQ(info.value(kSiteName).toString(), QString::fromLatin1(c.name));
        // A new description each time: changing one leaves the next alone.
        info.insert(kSiteName, QStringLiteral("changed"));
        EXPECT_EQ(site->getSiteInfo().value(kSiteName).toString(), QString::fromLatin1(c.name));
        // Reaches beyond the lowest and highest served types, 1 and 11.
        for (int64_t type = 0; type <= 12; ++type) {
            const bool serves = std::find(c.served.begin(), c.served.end(), type) != c.served.end();
            const RKRequestFactory make = site->classForRequest(type);
            EXPECT_EQ(bool(make), serves) << c.file << " type " << type;
            // The answer is true even for types the plug-in does not serve.
            EXPECT_TRUE(site->isRequestThreadSafe(type));
            if (make) {
                auto *typed = dynamic_cast<RKSiteRequest *>(make().get());
                EXPECT_NE(typed, nullptr) << c.file << " type " << type;
            }
        }
    }
}

} // namespace
