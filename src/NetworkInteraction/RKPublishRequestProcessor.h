#pragma once

#include "NetworkInteraction/RKRequest.h"
#include "NetworkInteraction/RKSiteInterface.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QVariantMap>

#include <map>
#include <memory>

// Loads the sharing plug-ins once and turns a request of a type for a site into a configured request of
// the site's plug-in, run on its own queue or on the caller's thread. Main thread only.
//
// Plug-ins come only from the program's own plug-in folder: <program folder>/../lib/ravik/plugins where it
// is installed, <program folder>/plugins where it was built. Neither the library path, the plug-in path of
// the environment nor any folder of the user's is looked at, and a plug-in file or folder that anyone but
// the program's owner (or root) may change is refused: code the program runs is as trusted as the program.
class RKPublishRequestProcessor {
public:
    static RKPublishRequestProcessor *sharedRequestProcessor();

    // The account templates of the publishable sites ("SiteInfo.plist" of the resources); empty when
    // missing.
    QVariantList getPublishSiteInfo() const;
    // Site identifier to plug-in object, loading them first.
    const std::map<QString, RKSiteInterface *> &getPlugins();
    RKSiteInterface *siteManager(const QString &siteId);

    // A new configured request, not started; null when the site has no plug-in or it does not serve the
    // type. An upload of several items becomes a batch of one request per item.
    std::shared_ptr<RKRequest> request(int64_t type, const QString &siteId, const QVariantMap &info,
                                       const std::weak_ptr<RKRequestDelegate> &delegate);
    void processrequest(const std::shared_ptr<RKRequest> &request);

    void loadPluginsIfNotLoaded();
    // The folder plug-ins are loaded from.
    static QString pluginFolder();
    // Whether the file (and the folder holding it) may be trusted: owned by root or the program's owner,
    // writable by no one else, not a link.
    static bool isTrustedPath(const QString &path);
    // Loads the plug-ins of a folder into the registry (what the first request does with pluginFolder());
    // answers the files that failed, each reported once.
    QStringList loadPlugins(const QString &folder);

    // A site the program serves itself, beside the plug-ins (and before them: a plug-in cannot take its
    // place). The object lives as long as the program.
    void registerBuiltInSite(const QString &siteId, RKSiteInterface *site);

    // For tests: forget the loaded registry so another folder can be loaded.
    void resetForTesting();

private:
    RKPublishRequestProcessor() = default;

    QThreadPool mRequestQueue;
    bool mLoaded = false;
    std::map<QString, RKSiteInterface *> mPlugins;
    std::map<QString, RKSiteInterface *> mBuiltInSites;
};
