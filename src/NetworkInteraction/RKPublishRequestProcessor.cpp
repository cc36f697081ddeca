/*
 * Keeps a registry of sharing plug-ins keyed by site and builds requests from it. A lookup asks
 * the built-in sites first and then the plug-ins, whose folder is read at the first lookup that
 * needs it. The site object found supplies a factory for the request type, and the request made
 * from it is filled with its info, delegate and flags but not started. Starting it is a separate
 * call, which picks the thread from the flag set while building. The registry and its loaded flag
 * are plain members without a lock, so lookups belong on one thread.
 */
#include "NetworkInteraction/RKPublishRequestProcessor.h"

#include "NetworkInteraction/RKBatchRequest.h"
#include "NetworkInteraction/RKRequestOperation.h"
#include "NetworkInteraction/RKServiceKeys.h"
#include "NetworkInteraction/RKSiteRequest.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPluginLoader>

Q_LOGGING_CATEGORY(lcPlugins, "ravik.publish.plugins")

RKPublishRequestProcessor *RKPublishRequestProcessor::sharedRequestProcessor()
{
    // Created on first use and never deleted, so the registry and its queue are not torn down by
    // static destructors at exit.
    static RKPublishRequestProcessor *processor = new RKPublishRequestProcessor;
    return processor;
}

QVariantList RKPublishRequestProcessor::getPublishSiteInfo() const
{
    const QString path =
        platform::Bundle::mainBundle().pathForResource(QStringLiteral("SiteInfo"), QStringLiteral("plist"));
    // A property list whose root is not an array also gives an empty list, because toList() yields
    // nothing for other types.
    return path.isEmpty() ? QVariantList() : platform::PropertyList::readFile(path).toList();
}

// Holds plug-in sites only; those added with registerBuiltInSite are found through siteManager
// alone.
const std::map<QString, RKSiteInterface *> &RKPublishRequestProcessor::getPlugins()
{
    loadPluginsIfNotLoaded();
    return mPlugins;
}

void RKPublishRequestProcessor::registerBuiltInSite(const QString &siteId, RKSiteInterface *site)
{
    mBuiltInSites[siteId] = site;
}

RKSiteInterface *RKPublishRequestProcessor::siteManager(const QString &siteId)
{
    // Looking here first lets a built-in site win over a plug-in of the same id, and answers
    // without loading the plug-in folder at all.
    if (const auto builtIn = mBuiltInSites.find(siteId); builtIn != mBuiltInSites.end())
        return builtIn->second;
    loadPluginsIfNotLoaded();
    const auto found = mPlugins.find(siteId);
    return found == mPlugins.end() ? nullptr : found->second;
}

QString RKPublishRequestProcessor::pluginFolder()
{
    const QString program = QCoreApplication::applicationDirPath();
    // With the program in /usr/bin this gives /usr/lib/ravik/plugins, since cleanPath folds the
    // ".." away. When that is no folder, the result is /usr/bin/plugins, whether or not it exists.
    const QString installed = QDir::cleanPath(program + QStringLiteral("/../lib/ravik/plugins"));
    if (QFileInfo(installed).isDir())
        return installed;
    return program + QStringLiteral("/plugins");
}

bool RKPublishRequestProcessor::isTrustedPath(const QString &path)
{
    const std::optional<platform::FileStatus> program =
        platform::fileStatus(QCoreApplication::applicationFilePath());
    // When the program's own file cannot be examined, the current user stands in as the accepted
    // owner.
    const uint owner = program ? program->ownerId : platform::currentUserId();
    const auto trusted = [owner](const QString &file, bool folder) {
        const std::optional<platform::FileStatus> info = platform::fileStatus(file, false);
        if (!info || (folder ? !info->isFolder : !info->isRegularFile))
            return false;
        // User id 0 is root, accepted beside the program's owner.
        if (info->ownerId != 0 && info->ownerId != owner)
            return false;
        // Neither the group nor others may write to it.
        return (info->mode & 022) == 0;
    };
    // Both the file and its folder must pass: whoever can write to the folder could replace the
    // file even without write access to it. The mask 022 is octal, so a mode of 0644 passes, while
    // 0664 leaves 020 and is refused.
    const QFileInfo file(path);
    return trusted(file.absoluteFilePath(), false) && trusted(file.absolutePath(), true);
}

void RKPublishRequestProcessor::loadPluginsIfNotLoaded()
{
    if (mLoaded)
        return;
    // Set before loading, so a lookup made while plug-ins are still loading returns at once
    // instead of starting a second round. It stays set when plug-ins fail, so they are not tried
    // again with every request.
    mLoaded = true;
    loadPlugins(pluginFolder());
}

QStringList RKPublishRequestProcessor::loadPlugins(const QString &folder)
{
    // Needed for direct calls: after loading a given folder, a later lookup must not add the
    // plug-ins of pluginFolder() to it.
    mLoaded = true;
    QStringList failed;
    // Sorted by name so the outcome does not depend on the file system's order. If a.so and b.so
    // name the same site, b.so is loaded last and takes the entry. A missing folder gives no
    // entries and so no failures.
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral("*.so")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        QString reason;
        RKSiteInterface *site = nullptr;
        // The check has to come before the loader is used, because loading a library already runs
        // its initialisers.
        if (!isTrustedPath(path)) {
            reason = platform::localized(QStringLiteral("PLUGIN_NOT_TRUSTED_REASON"));
        } else {
            auto *loader = new QPluginLoader(path);
            QObject *instance = loader->instance();
            // The cast gives null for a Qt plug-in that loads well but does not implement the site
            // interface, which is why the two cases get different reasons below.
            site = instance ? qobject_cast<RKSiteInterface *>(instance) : nullptr;
            if (!instance)
                reason = loader->errorString();
            else if (!site)
                reason = platform::localized(QStringLiteral("PLUGIN_NOT_A_SHARING_PLUGIN_REASON"));
            // The plug-in objects live as long as the program: the loader is never unloaded.
        }
        if (!site) {
            qCWarning(lcPlugins) << "sharing plug-in" << path << "not loaded:" << reason;
            failed.append(entry.fileName());
            platform::presentError(
                platform::localized(QStringLiteral("PLUGIN_LOAD_FAILED_TITLE")),
                platform::localized(QStringLiteral("PLUGIN_LOAD_FAILED_MSG")).arg(entry.fileName(), reason));
            continue;
        }
        QVariantMap info = site->getSiteInfo();
        const QString siteUrl = info.value(kSiteURL).toString();
        // Without a site address there is no key to register under. The file is only logged here;
        // it is not among the failures returned and no error is presented.
        if (siteUrl.isEmpty()) {
            qCWarning(lcPlugins) << "sharing plug-in" << path << "names no site";
            continue;
        }
        mPlugins[siteUrl] = site;
        if (info.contains(kRequiredServiceKeys))
            RKServiceKeys::setRequiredKeys(siteUrl, info.value(kRequiredServiceKeys).toStringList());
        qCInfo(lcPlugins) << "sharing plug-in" << entry.fileName() << "serves" << siteUrl;
    }
    return failed;
}

// Built-in sites stay registered, and plug-in objects already loaded are not destroyed, only
// forgotten.
void RKPublishRequestProcessor::resetForTesting()
{
    mPlugins.clear();
    mLoaded = false;
}

std::shared_ptr<RKRequest>
RKPublishRequestProcessor::request(int64_t type, const QString &siteId, const QVariantMap &info,
                                   const std::weak_ptr<RKRequestDelegate> &delegate)
{
    RKSiteInterface *site = siteManager(siteId);
    if (!site)
        return nullptr;
    const RKRequestFactory make = site->classForRequest(type);
    if (!make)
        return nullptr;
    const bool threadSafe = site->isRequestThreadSafe(type);
    // An upload is a batch even for a single item. The children report to the batch, and the batch
    // alone reports to the caller's delegate.
    if (type == kUploadRequest) {
        auto batch = RKBatchRequest::create();
        batch->setDelegate(delegate);
        batch->setShowProgress(true);
        batch->setIsThreadSafe(threadSafe);
        batch->setRequestType(kUploadRequest);
        QList<std::shared_ptr<RKRequest>> children;
        for (const QVariant &item : info.value(kUploadItems).toList()) {
            std::shared_ptr<RKRequest> child = make();
            auto *typed = dynamic_cast<RKSiteRequest *>(child.get());
            // The request type is set through RKSiteRequest, so a factory product of another class
            // cannot be used, and one such child gives up the whole upload.
            if (!typed)
                return nullptr;
            QVariantMap childInfo = item.toMap();
            // The shared info is written over the item's own, so on an equal key the shared value
            // wins.
            for (auto entry = info.begin(); entry != info.end(); ++entry)
                childInfo.insert(entry.key(), entry.value());
            child->setRequestInfo(childInfo);
            child->setDelegate(std::static_pointer_cast<RKRequestDelegate>(batch));
            child->setShowProgress(true);
            child->setIsThreadSafe(threadSafe);
            typed->setRequestType(kUploadRequest);
            children.append(child);
        }
        batch->setRequestInfo({{kRequestObjects, RKBatchRequest::requestObjects(children)}});
        return batch;
    }
    std::shared_ptr<RKRequest> single = make();
    auto *typed = dynamic_cast<RKSiteRequest *>(single.get());
    if (!typed)
        return nullptr;
    typed->setRequestType(type);
    single->setRequestInfo(info);
    single->setDelegate(delegate);
    single->setShowProgress(true);
    single->setIsThreadSafe(threadSafe);
    return single;
}

void RKPublishRequestProcessor::processrequest(const std::shared_ptr<RKRequest> &request)
{
    if (!request)
        return;
    // The pool deletes the operation after running it, as auto-delete is on. Other requests run
    // right here, on the caller's thread, before this returns or for as long as performRequest
    // takes to hand back control.
    if (request->isThreadSafe()) {
        auto *operation = new RKRequestOperation(request);
        operation->setAutoDelete(true);
        mRequestQueue.start(operation);
        return;
    }
    request->performRequest();
}
