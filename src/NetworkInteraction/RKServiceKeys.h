#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

// The keys the online services issued to this program (consumer keys and secrets, client identifiers,
// registered callback addresses). None is built into the program: they come from the service-keys file
// "ServiceKeys.plist", a dictionary with one dictionary per site identifier, which the packager installs
// beside the resources (<prefix>/share/ravik/resources) or the person keeps in
// $XDG_CONFIG_HOME/ravik/ (~/.config/ravik/). The person's file wins, site by site. A service without its
// keys is unavailable: its requests fail and the Sharing pane says why.
//
// The services' addresses are their real ones. For a test the environment variable
// RAVIK_SERVICE_ENDPOINT_<site identifier> names a stand-in (scheme, host and port) that takes every
// request of that site, paths unchanged; only a loopback address is taken.
class RKServiceKeys {
public:
    // The site's keys; empty when no file has them.
    static QVariantMap keysForSite(const QString &siteId);
    static QString keyForSite(const QString &siteId, const QString &key);
    // Whether every named key is there and not empty.
    static bool hasKeysForSite(const QString &siteId, const QStringList &required);
    // The files looked at, the person's first.
    static QStringList keyFiles();

    // The address a request of the site goes to: the real one, or the stand-in's of the environment.
    static QUrl serviceUrl(const QString &siteId, const QUrl &realUrl);
    // Whether the environment points the site at a stand-in.
    static bool usesStandIn(const QString &siteId);

    // What a service needs to work, declared once by the service at start; a site that declared nothing
    // needs nothing.
    static void setRequiredKeys(const QString &siteId, const QStringList &names);
    // Empty when the site has every key it declared; otherwise why it cannot be used, for the person (what
    // is missing and where it goes, never a value), naming the service by the name given (its display
    // name; the identifier when none is given).
    static QString unavailableReason(const QString &siteId, const QString &siteName = {});
    // Whether an address may carry a token or a file: https, or http on the loopback interface.
    static bool isSafeAddress(const QUrl &address);
};

inline const QString kServiceKeysFile = QStringLiteral("ServiceKeys.plist");
