#include "NetworkInteraction/RKServiceKeys.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/PropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QMutex>

#include <map>

Q_LOGGING_CATEGORY(lcServiceKeys, "ravik.publish.keys")

namespace {

QUrl standInFor(const QString &siteId)
{
    const QString text = qEnvironmentVariable(("RAVIK_SERVICE_ENDPOINT_" + siteId).toUtf8().constData());
    if (text.isEmpty())
        return {};
    const QUrl url(text);
    const QHostAddress host(url.host());
    if (!url.isValid() || (url.host() != QLatin1String("localhost") && !host.isLoopback())) {
        qCWarning(lcServiceKeys) << "the stand-in address of" << siteId << "is not on this computer; ignored";
        return {};
    }
    return url;
}

QMutex &requiredMutex()
{
    static QMutex mutex;
    return mutex;
}

std::map<QString, QStringList> &requiredKeys()
{
    static std::map<QString, QStringList> keys;
    return keys;
}

} // namespace

QStringList RKServiceKeys::keyFiles()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    QStringList files{config + QStringLiteral("/ravik/") + kServiceKeysFile};
    const QString installed = platform::Bundle::mainBundle().pathForResource(kServiceKeysFile, QString());
    if (!installed.isEmpty())
        files.append(installed);
    return files;
}

QVariantMap RKServiceKeys::keysForSite(const QString &siteId)
{
    for (const QString &file : keyFiles()) {
        if (!QFileInfo(file).isFile())
            continue;
        const QVariantMap sites = platform::PropertyList::readFile(file).toMap();
        if (sites.contains(siteId))
            return sites.value(siteId).toMap();
    }
    return {};
}

QString RKServiceKeys::keyForSite(const QString &siteId, const QString &key)
{
    return keysForSite(siteId).value(key).toString();
}

bool RKServiceKeys::hasKeysForSite(const QString &siteId, const QStringList &required)
{
    const QVariantMap keys = keysForSite(siteId);
    for (const QString &key : required)
        if (keys.value(key).toString().isEmpty())
            return false;
    return true;
}

QUrl RKServiceKeys::serviceUrl(const QString &siteId, const QUrl &realUrl)
{
    const QUrl standIn = standInFor(siteId);
    if (standIn.isEmpty())
        return realUrl;
    QUrl url = realUrl;
    url.setScheme(standIn.scheme());
    url.setHost(standIn.host());
    url.setPort(standIn.port());
    return url;
}

bool RKServiceKeys::usesStandIn(const QString &siteId)
{
    return !standInFor(siteId).isEmpty();
}

void RKServiceKeys::setRequiredKeys(const QString &siteId, const QStringList &names)
{
    QMutexLocker locker(&requiredMutex());
    requiredKeys()[siteId] = names;
}

QString RKServiceKeys::unavailableReason(const QString &siteId, const QString &siteName)
{
    QStringList names;
    {
        QMutexLocker locker(&requiredMutex());
        const auto found = requiredKeys().find(siteId);
        if (found == requiredKeys().end())
            return {};
        names = found->second;
    }
    const QVariantMap keys = keysForSite(siteId);
    QStringList missing;
    for (const QString &name : names)
        if (keys.value(name).toString().trimmed().isEmpty())
            missing.append(name);
    if (missing.isEmpty())
        return {};
    const QStringList files = keyFiles();
    return platform::localized(QStringLiteral("SHARING_SERVICE_KEYS_MISSING"))
        .arg(siteName.isEmpty() ? siteId : siteName, missing.join(QStringLiteral(", ")),
             files.isEmpty() ? QString() : files.first());
}

bool RKServiceKeys::isSafeAddress(const QUrl &address)
{
    if (!address.isValid() || address.host().isEmpty())
        return false;
    if (address.scheme() == QLatin1String("https"))
        return true;
    if (address.scheme() != QLatin1String("http"))
        return false;
    const QHostAddress host(address.host());
    return address.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback());
}
