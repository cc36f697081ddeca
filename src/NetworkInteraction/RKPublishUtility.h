#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QVariantMap>

class RKAccount;

// The facts of each publishing site that the menus, the publish flow and the settings ask for, and the
// copy of upload addresses to the clipboard. No state.
class RKPublishUtility {
public:
    // 0 images, 1 movies, 2 both.
    static int mediaTypeSupprotedForSite(const QString &site);
    static bool isTOSRequiredForSite(const QString &site);
    static QIcon getIconForSite(const QString &site);
    static bool isCustomPublishSupportedForSite(const QString &site);
    static bool shouldDeleteOnNoValidationForSite(const QString &) { return true; }
    static bool shouldRedirectToPreferencesOnZeroLocationForSite(const QString &site);
    // Sites reached through a plug-in of their own name it themselves: the plug-in's "SiteName".
    static QString siteNameForSite(const QString &site);
    static QString defaultAccountNameForSite(const QString &site);
    static QString documentTypeSupprotedForSite(const QString &site);
    // The addresses the result holds for the items, one per line, in item order; the clipboard is left
    // alone when there is none. Answers the text put there.
    // How a failed item is named to the person: its title, or its document's name while the title is
    // empty or still the default one.
    static QString failedTitleOfItem(const QVariantMap &item);
    // The error rows of a batch, each with the title of the item it names.
    static QVariantList rowsNamingFailedItems(const QVariantList &errorList, const QList<QVariantMap> &items);
    static QString addURLsToClipboard(const QVariantMap &result, const RKAccount *account,
                                      const QList<QVariantMap> &items);
};

inline const QString kURLCanbeCopied = QStringLiteral("URLCanbeCopied");
inline const QString kAlbunURL = QStringLiteral("AlbunURL");
